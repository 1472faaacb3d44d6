// The folder scan against `find` on the same tree: 100,000 picture files in
// 1,000 folders (100 top folders, each with 9 subfolders), subfolders on, every
// file matching. Then the sort by name of that list. The scan runs as the
// program's worker runs it: asked after every entry whether to stop, and
// telling now and then how far it has come.
//
// Usage: scan [--tree DIR] [benchmark options]. Without --tree the tree is
// made in a temporary folder and removed at the end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>

#include "app/PictureList.h"

using namespace lnv;

namespace {

constexpr int kTop = 100, kSub = 9, kFilesPerFolder = 100;

QString gRoot;
QStringList gScanned;

void MakeTree(const QString& root) {
  auto fill = [](const QString& folder) {
    QDir().mkpath(folder);
    for (int f = 0; f < kFilesPerFolder; ++f) {
      QFile file(folder + QStringLiteral("/IMG_%1.jpg").arg(f, 4, 10, QChar(u'0')));
      if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
      }
    }
  };
  for (int t = 0; t < kTop; ++t) {
    const QString top = root + QStringLiteral("/album%1").arg(t, 3, 10, QChar(u'0'));
    fill(top);
    for (int s = 0; s < kSub; ++s) fill(top + QStringLiteral("/day %1").arg(s));
  }
}

void BM_Find(benchmark::State& state) {
  const QByteArray cmd = "find '" + QFile::encodeName(gRoot) + "' -type f -print > /dev/null";
  for (auto _ : state)
    if (std::system(cmd.constData()) != 0) state.SkipWithError("find failed");
}

void BM_ScanFolder(benchmark::State& state) {
  const std::atomic<bool> stop{false};
  qsizetype told = 0;
  const TReadControl control{&stop, [&](qsizetype count, const QString&) { told = count; }};
  QStringList list;
  for (auto _ : state) {
    list.clear();
    ScanFolder(gRoot, list, TScanOptions{QStringLiteral("*.*"), true}, control);
  }
  benchmark::DoNotOptimize(told);
  state.counters["files"] = double(list.size());
  if (list.size() != kTop * (kSub + 1) * kFilesPerFolder) state.SkipWithError("scan missed files");
  gScanned = list;
}

void BM_SortByName(benchmark::State& state) {
  if (gScanned.isEmpty()) {
    state.SkipWithError("no scan to sort");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    QStringList list = gScanned;
    state.ResumeTiming();
    SortPictureList(list, 0);
    benchmark::DoNotOptimize(list);
  }
}

BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  QString tree;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--tree") == 0) {
      tree = QString::fromLocal8Bit(argv[i + 1]);
      for (int j = i; j + 2 < argc + 1; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  QCoreApplication app(argc, argv);

  QTemporaryDir temp;
  gRoot = tree.isEmpty() ? temp.path() + QStringLiteral("/tree") : tree;
  if (!QDir(gRoot).exists()) {
    std::fprintf(stderr, "making %d files in %d folders under %s\n", kTop * (kSub + 1) * kFilesPerFolder,
                 kTop * (kSub + 1), qPrintable(gRoot));
    MakeTree(gRoot);
  }

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
