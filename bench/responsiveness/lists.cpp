// Heavy slide lists: put into the show as a load does, read until refused,
// and held by the window as it closes; and the table of these rows.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>

#include <sys/stat.h>

#include "app/FormMain.h"
#include "app/PictureList.h"
#include "app/SlideShow.h"
#include "bench/responsiveness/Responsiveness.h"
#include "platform/Background.h"

using namespace lnv;

namespace resp {

namespace {

// The counts go into the file names below, so a changed count makes a new list instead of reusing
// one kept from an earlier run. The names and labels in kRows are literal text and have to be
// changed along with them.
constexpr int kMissing = 200000;
constexpr int kFifos = 20000;
// Each line written is 6 bytes, so the file holds 267,000,000 bytes, the 255 MB (counted in units
// of 1,048,576) of its row's label.
constexpr qint64 kShortLines = 44'500'000;
constexpr int kCloseEntries = 1'000'000;

QString InDir(const QString& dir, const QString& name) { return QDir(dir).filePath(name); }

QString SmallList(const QString& dir) { return InDir(dir, QStringLiteral("small-picture.lnvp")); }
QString MissingList(const QString& dir) { return InDir(dir, QStringLiteral("missing-%1.lnvp").arg(kMissing)); }
QString FifoFolder(const QString& dir) { return InDir(dir, QStringLiteral("fifos-%1").arg(kFifos)); }
QString FifoList(const QString& dir) { return FifoFolder(dir) + QStringLiteral(".lnvp"); }
QString ShortLines(const QString& dir) { return InDir(dir, QStringLiteral("lines-%1.lnvp").arg(kShortLines)); }
QString CloseList(const QString& dir) { return InDir(dir, QStringLiteral("entries-%1.lnvp").arg(kCloseEntries)); }

// A slide list of count lines, the picture of each given by `entry`, written
// once.
void MakeList(const QString& path, qint64 count, const std::function<QString(qint64)>& entry) {
  // A file of this name counts as finished whatever it holds: after a change to what `entry`
  // gives, a kept list must be deleted to be made again. `entry` isn't called at all when the list
  // is there.
  if (QFile::exists(path)) return;
  std::fprintf(stderr, "making %s\n", qPrintable(path));
  SaveWhole(path, [&](QFile& f) {
    QByteArray chunk;
    for (qint64 i = 0; i < count; ++i) {
      chunk += PathEntry(entry(i)).toUtf8() + '\n';
      // Lines are gathered until the chunk holds 1 MiB, and the last line always falls through to
      // the write. With a count of 1, i + 1 < 1 is false at once, so the single short line is
      // still written.
      if (chunk.size() < (1 << 20) && i + 1 < count) continue;
      if (f.write(chunk) != chunk.size()) Die("cannot write a file");
      chunk.clear();
    }
  });
}

void MakeSmallList(const QString& dir) {
  MakeList(SmallList(dir), 1, [&](qint64) { return SmallPicture(dir, 'a'); });
}

void MakeMissingList(const QString& dir) {
  // In a folder that is not there.
  const QString folder = InDir(dir, QStringLiteral("missing"));
  // The number is padded to six digits: entry 42 is IMG_000042.jpg.
  MakeList(MissingList(dir), kMissing,
           [&](qint64 i) { return folder + QStringLiteral("/IMG_%1.jpg").arg(i, 6, 10, QChar(u'0')); });
}

void MakeFifoList(const QString& dir) {
  // The list is written after all the FIFOs, so its presence stands for theirs too. If a run ends
  // before that, the next one goes through the FIFOs again and accepts those already there through
  // EEXIST.
  if (QFile::exists(FifoList(dir))) return;
  std::fprintf(stderr, "making %d FIFOs in %s\n", kFifos, qPrintable(FifoFolder(dir)));
  QDir().mkpath(FifoFolder(dir));
  auto fifo = [&](qint64 i) { return FifoFolder(dir) + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QChar(u'0')); };
  for (int i = 0; i < kFifos; ++i)
    if (::mkfifo(QFile::encodeName(fifo(i)).constData(), 0644) != 0 && errno != EEXIST) Die("cannot make a FIFO");
  const QString picture = SmallPicture(dir, 'c');
  // One entry more than there are FIFOs: indexes 0 to 19,999 name the FIFOs and index 20,000 the
  // picture, which makes it the last entry.
  MakeList(FifoList(dir), kFifos + 1, [&](qint64 i) { return i < kFifos ? fifo(i) : picture; });
}

void MakeShortLines(const QString& dir) {
  const QString path = ShortLines(dir);
  if (QFile::exists(path)) return;
  std::fprintf(stderr, "making %s\n", qPrintable(path));
  SaveWhole(path, [](QFile& f) {
    constexpr qint64 kChunkLines = 1 << 20;
    QByteArray chunk;
    // Every line is the same, so one block of 1,048,576 lines is built once and written
    // repeatedly.
    for (qint64 i = 0; i < kChunkLines; ++i) chunk += "a.jpg\n";
    for (qint64 left = kShortLines; left > 0; left -= kChunkLines) {
      // The last write takes only the lines still due: after 42 full blocks 459,808 lines are
      // left, or 2,758,848 bytes. Cutting at a multiple of 6 keeps the last line whole, and `left`
      // then drops below zero and ends the loop.
      const qint64 bytes = std::min(left, kChunkLines) * 6;
      if (f.write(chunk.constData(), bytes) != bytes) Die("cannot write a file");
    }
  });
}

void MakeCloseList(const QString& dir) {
  MakeList(CloseList(dir), kCloseEntries, [&](qint64) { return SmallPicture(dir, 'a'); });
}

// The window of a first start, its first activation over.
std::unique_ptr<TFormMain> StartedWindow(const QTemporaryDir& settings) {
  // Callers start their clocks after this returns, which keeps the work of starting the window out
  // of their figures.
  auto form = StartWindow(settings);
  RunUntil([] { return !FirstActivation; }, 2000);
  return form;
}

// The list put into the show as a load puts the list it has read.
void Load(TFormMain& form, QStringList entries, const QString& list) {
  // The list and both records of where it came from are in place before the show is started on
  // them.
  TakePictureList(std::move(entries));
  OpenedPath = list;
  form.ListSource = list;
  form.StartLoadedShow(0, false);
}

// Read as the program reads it (not timed), then loaded: until the show has
// settled, and what it has settled on a moment later.
TRowResult RunLoad(const QString& list) {
  TRowResult r;
  QStringList entries = ReadSlideListFile(list);
  QTemporaryDir settings;
  const auto window = StartedWindow(settings);
  TFormMain& form = *window;
  QElapsedTimer clock;
  TWindowWatch watch(form, clock);
  double settled = -1;
  TStallProbe probe([&] {
    // Only the first tick that finds nothing pending sets the time. If none does before the wait
    // runs out, it stays -1, which the table prints as a dash.
    if (settled < 0 && !ShowPending()) settled = clock.nsecsElapsed() / 1e6;
  });
  // Started before Load, so that work done inside that call counts both in the time and in the
  // longest stall.
  clock.start();
  probe.Start();
  Load(form, std::move(entries), list);
  RunUntil([&] { return settled >= 0; }, 300000);
  const qint64 then = clock.elapsed();
  // The probe keeps running through this extra half second, so a late stall still counts, while
  // `settled` is already fixed.
  RunUntil([&] { return clock.elapsed() >= then + 500; }, 1000);
  r.stall = probe.Longest();
  r.ms = settled;
  r.captions = watch.captions;
  Describe(r, form.windowTitle(), WhatShows(form));
  form.close();
  return r;
}

TRowResult RunSmallList(const QString& dir) { return RunLoad(SmallList(dir)); }
TRowResult RunMissingList(const QString& dir) { return RunLoad(MissingList(dir)); }
TRowResult RunFifoList(const QString& dir) { return RunLoad(FifoList(dir)); }

// Read on a worker, as the program reads a list it opens, until it is refused.
TRowResult RunShortLines(const QString& dir) {
  TRowResult r;
  const QString list = ShortLines(dir);
  QTemporaryDir settings;
  const auto window = StartedWindow(settings);
  QElapsedTimer clock;
  TStallProbe probe;
  double done = -1;
  QString said;
  clock.start();
  probe.Start();
  RunInBackground<QString>(
      window.get(),
      [list]() -> QString {
        // A refusal comes as an exception; its message becomes the task's result, and so the row's
        // text. Should the list be accepted instead, the row shows the number of entries read.
        try {
          return QStringLiteral("read, %1 entries").arg(ReadSlideListFile(list).size());
        } catch (const std::exception& e) {
          return QString::fromStdString(e.what());
        }
      },
      [&](QString what) {
        done = clock.nsecsElapsed() / 1e6;
        said = what;
      });
  RunUntil([&] { return done >= 0; }, 600000);
  r.stall = probe.Longest();
  r.ms = done;
  Describe(r, QString(), said);
  window->close();
  return r;
}

// The close of a window whose show holds the list: until the window hides,
// and whether the list is freed there or on a worker.
TRowResult RunCloseList(const QString& dir) {
  TRowResult r;
  const QString list = CloseList(dir);
  QStringList entries = ReadSlideListFile(list);
  QTemporaryDir settings;
  const auto window = StartedWindow(settings);
  TFormMain& form = *window;
  Load(form, std::move(entries), list);
  // Background work left from the load must be over first, since the count taken after close() is
  // read as work that the close itself began.
  RunUntil([] { return !ShowPending() && BackgroundTasksRunning() == 0; }, 60000);
  const QString caption = form.windowTitle();
  QElapsedTimer clock;
  TWindowWatch watch(form, clock);
  TStallProbe probe;
  clock.start();
  probe.Start();
  form.close();
  const double returned = clock.nsecsElapsed() / 1e6;
  // Taken before any further events are run: zero here means that no worker was left when close()
  // returned.
  const int workers = BackgroundTasksRunning();
  double freed = -1;
  RunUntil(
      [&] {
        if (BackgroundTasksRunning() > 0) return false;
        // Like `returned`, this counts from just before the call to close(), not from its return.
        freed = clock.nsecsElapsed() / 1e6;
        return true;
      },
      60000);
  r.stall = probe.Longest();
  r.ms = watch.hidden;
  Describe(r, caption,
           QStringLiteral("close() returned after %1 ms; ").arg(returned, 0, 'f', 1) +
               (workers == 0 ? QStringLiteral("no worker left: the list was freed within it")
                             : QStringLiteral("the list freed on a worker, done %1 ms after close()")
                                   .arg(freed, 0, 'f', 1)));
  return r;
}

// The parent process calls the make function and a child the run function, so the making of the
// files stays out of the child's peak memory. The first field is what --only selects and what the
// child is given to find its row, so it must be unique.
const TListRow kRows[] = {
    {"small-picture", "one small picture (the program's own)", "load to settled", MakeSmallList, RunSmallList},
    {"slow-j2k-by-hand", "small-a.png, 4000x3000 lossless .j2k, small-c.png: Right, Right 300 ms later",
     "second Right to the caption of small-c.png", MakeSlowDecodeFiles, RunSlowDecodeByHand},
    {"slow-j2k-timed", "the same in the timed show at 100 ms", "tick leaving the .j2k to the caption of small-c.png",
     MakeSlowDecodeFiles, RunSlowDecodeTimed},
    {"missing-200000", "slide list of 200,000 missing pictures", "load to settled", MakeMissingList,
     RunMissingList},
    {"fifos-20000", "slide list of 20,000 FIFOs, then small-c.png", "load to settled", MakeFifoList, RunFifoList},
    {"lines-44500000", "slide list of 44.5 million short lines (255 MB)", "read on a worker until refused",
     MakeShortLines, RunShortLines},
    {"close-1000000", "close with 1,000,000 entries", "close() to hidden", MakeCloseList, RunCloseList},
};

}  // namespace

std::span<const TListRow> ListRows() { return kRows; }

}  // namespace resp
