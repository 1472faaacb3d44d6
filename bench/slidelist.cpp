// Reading a slide-list file as Open Folder reads it: the bytes, the text, the
// lines, and the entries whose file is of no known picture format dropped.
// Each file is 50 MB; the goal is at most 2 s on one core, whatever its shape:
// one huge line (plain, quoted fields, bare commas), or many short lines
// (pictures, other files, UTF-16, the shortest picture names, empty lines).
//
// Usage: slidelist [benchmark options].
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "app/PictureList.h"

using namespace lnv;

namespace {

constexpr qsizetype kFileSize = 50'000'000;

QTemporaryDir* gDir = nullptr;

// The piece repeated up to the file size, with an optional head and tail.
QString Write(const char* name, const QByteArray& head, const QByteArray& piece, const QByteArray& tail,
              bool utf16 = false) {
  QByteArray bytes = head;
  bytes.reserve(kFileSize + piece.size());
  while (bytes.size() + piece.size() + tail.size() <= kFileSize) bytes += piece;
  bytes += tail;
  if (utf16) {
    QByteArray wide("\xFF\xFE", 2);
    wide.reserve(bytes.size() * 2 + 2);
    for (char c : bytes) wide.append(c).append('\0');
    bytes = wide.left(kFileSize);
  }
  const QString path = gDir->filePath(QString::fromLatin1(name));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
  return path;
}

void Read(benchmark::State& state, const QString& path) {
  qsizetype kept = 0;
  for (auto _ : state) {
    QStringList list = ReadSlideListFile(path);
    kept = list.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["entries kept"] = double(kept);
  state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void Register() {
  struct Shape {
    const char* name;
    QString path;
  };
  const Shape shapes[] = {
      {"OneLinePlain", Write("plain.lnvp", "", "abcdefghij/", "x.jpg")},
      {"OneLineQuotedFields", Write("quoted.lnvp", "", "\"a b\",", "\"x.jpg\"")},
      {"OneLineBareCommas", Write("commas.lnvp", "\"x.jpg\"", ",a", "")},
      {"OneLineDoubledQuotes", Write("doubled.lnvp", "\"", "\"\"", "x.jpg\"")},
      {"ShortLinesPictures", Write("pictures.lnvp", "", "\"/photos/album 7/IMG_000123.jpg\",p90,12,5000\r\n", "")},
      {"ShortLinesOtherFiles", Write("others.txt", "", "/photos/album 7/notes about the day.doc\n", "")},
      {"ShortLinesUtf16", Write("wide.lnvp", "", "\"/photos/album 7/IMG_000123.jpg\",p90,12,5000\r\n", "", true)},
      {"TinyLinesPictures", Write("tiny.lnvp", "", "a.jpg\n", "")},
      {"EmptyLines", Write("empty.lnvp", "", "\n", "")},
  };
  for (const Shape& s : shapes)
    benchmark::RegisterBenchmark(s.name, [path = s.path](benchmark::State& st) { Read(st, path); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  gDir = new QTemporaryDir;
  if (!gDir->isValid()) return 1;
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete gDir;
  return 0;
}
