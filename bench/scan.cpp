// The folder scan against `find` on the same tree: 100,000 picture files in
// 1,000 folders (100 top folders, each with 9 subfolders), subfolders on, every
// file matching. Then the sort by name of that list. The scan runs as the
// program runs it: the message loop after every entry and the main window's
// caption counting, with the window shown on the off-screen platform.
//
// Usage: scan [--tree DIR] [benchmark options]. Without --tree the tree is
// made in a temporary folder and removed at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/FormMain.h"
#include "app/PictureList.h"
#include "app/Settings.h"
#include "platform/Application.h"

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
  IncludeSubfolders = true;
  file_mask = QStringLiteral("*.*");
  for (auto _ : state) {
    PictureList.clear();
    ScanFolder(gRoot, PictureList);
  }
  state.counters["files"] = double(PictureList.size());
  if (PictureList.size() != kTop * (kSub + 1) * kFilesPerFolder) state.SkipWithError("scan missed files");
  gScanned = PictureList;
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
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QString tree;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--tree") == 0) {
      tree = QString::fromLocal8Bit(argv[i + 1]);
      for (int j = i; j + 2 < argc + 1; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  QTemporaryDir temp;
  gRoot = tree.isEmpty() ? temp.path() + QStringLiteral("/tree") : tree;
  if (!QDir(gRoot).exists()) {
    std::fprintf(stderr, "making %d files in %d folders under %s\n", kTop * (kSub + 1) * kFilesPerFolder,
                 kTop * (kSub + 1), qPrintable(gRoot));
    MakeTree(gRoot);
  }

  // The main window as the program has it, with its settings kept away from the user's.
  SetSettingsFileForTesting(temp.path() + QStringLiteral("/Lanternova.reg"));
  auto form = std::make_unique<TFormMain>();
  form->show();
  QApplication::processEvents();

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  form->hide();
  form.reset();
  return 0;
}
