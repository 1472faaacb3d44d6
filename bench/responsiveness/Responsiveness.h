#pragma once
// What the parts of the responsiveness benchmark share: the results a child
// process hands back, the window every run starts from, and the probes that
// watch it.
#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>

class QFile;
class QTemporaryDir;

namespace lnv {
class TFormMain;
}

namespace resp {

[[noreturn]] void Die(const char* what);
void Save(const QString& path, const QByteArray& bytes);
// Writes the file through a part file, so that a run cut short leaves none
// that a later run would take as made.
void SaveWhole(const QString& path, const std::function<void(QFile&)>& write);

// A grey PNG of zeros, deflated row by row.
QByteArray ZeroPng(int w, int h);

// ------------------------------------------------------------- the window

// The window of a first start, shown, its settings in `dir`, no effects.
std::unique_ptr<lnv::TFormMain> StartWindow(const QTemporaryDir& dir);
void Press(QWidget* w, int key);
// The picture's size when one is shown, else the view's message.
QString WhatShows(const lnv::TFormMain& form);

// The longest time between two ticks of a 5 ms timer on the interface thread;
// `tick` runs at every tick.
class TStallProbe {
 public:
  explicit TStallProbe(std::function<void()> tick = [] {}) : fTick(std::move(tick)) {
    fTicker.setTimerType(Qt::PreciseTimer);
    fTicker.setInterval(5);
    QObject::connect(&fTicker, &QTimer::timeout, [this] {
      Gap();
      fTick();
    });
  }
  void Start() {
    fLongest = 0;
    fSince.start();
    fTicker.start();
  }
  // Up to now, the gap still open included.
  double Longest() {
    Gap();
    return fLongest;
  }

 private:
  void Gap() {
    fLongest = std::max(fLongest, fSince.nsecsElapsed() / 1e6);
    fSince.restart();
  }
  std::function<void()> fTick;
  QTimer fTicker;
  QElapsedTimer fSince;
  double fLongest = 0;
};

// How often the window's caption changes, when it first satisfies `wanted`,
// and when the window hides.
class TWindowWatch : public QObject {
 public:
  TWindowWatch(QWidget& window, const QElapsedTimer& clock, std::function<bool(const QString&)> wanted = {})
      : fClock(clock), fWanted(std::move(wanted)) {
    window.installEventFilter(this);
  }
  double wanted = -1, hidden = -1;
  int captions = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const double now = fClock.nsecsElapsed() / 1e6;
    if (event->type() == QEvent::WindowTitleChange) {
      ++captions;
      if (wanted < 0 && fWanted && fWanted(static_cast<QWidget*>(watched)->windowTitle())) wanted = now;
    }
    if (event->type() == QEvent::Hide && hidden < 0) hidden = now;
    return false;
  }

 private:
  const QElapsedTimer& fClock;
  std::function<bool(const QString&)> fWanted;
};

// Hands the child's result to the parent through standard output and ends
// the child at once, whatever its workers are still doing.
template <typename T>
[[noreturn]] void HandBack(const T& result) {
  std::fwrite(&result, sizeof result, 1, stdout);
  std::fflush(stdout);
  std::_Exit(0);
}

// Turns the event loop until done() holds or limitMs have passed.
void RunUntil(const std::function<bool()>& done, int limitMs);

// ------------------------------------------------------------- the hostile files

struct TResult {
  double handler = 0;   // the key press handled, ms
  double stall = 0;     // the longest time the loop did not turn, ms (the handler's included)
  double caption = -1;  // key press to the caption change, ms; -1: none within the time
  double escape = -1;   // Escape to the window closed, ms
  double end = -1;      // then until the workers let the program end, ms
  double filled = -1;   // the folder dialog: until its list holds every sub-folder, ms
  char outcome[160] = "";
};

struct TFile {
  const char* name;
  const char* claimed;
  QByteArray (*make)();  // null: the junk file, made apart
};
std::span<const TFile> HostileFiles();
// Makes the files that are not there yet.
void MakeFiles(const QString& dir);
TResult RunOne(const QString& file, bool escape);

// ------------------------------------------------------------- big folders

constexpr int kBigFiles = 200000;
constexpr int kBigSubfolders = 50000;
QString BigFiles(const QString& dir);
QString BigFolders(const QString& dir);
void MakeBigFolders(const QString& dir);
TResult RunOpenFolder(const QString& folder, int sortFiles, bool escape);
TResult RunFolderDialog(const QString& folder);

// ------------------------------------------------------------- heavy lists, a slow decode

struct TRowResult {
  double stall = 0;    // the longest stall, ms
  double ms = -1;      // what the row times, ms; -1: it did not come
  int captions = -1;   // caption changes; -1: not counted
  char caption[256] = "";
  char outcome[256] = "";
};

// The caption at the end and what the row came to, into the result.
void Describe(TRowResult& r, const QString& caption, const QString& outcome);

// The small pictures the rows show, and the slow JPEG 2000 file.
QString SmallPicture(const QString& dir, char letter);
QString SlowJ2k(const QString& dir);
void MakeSlowDecodeFiles(const QString& dir);
// Right onto the slow file, Right again 300 ms later; or the timed show at
// its shortest delay over the same three pictures.
TRowResult RunSlowDecodeByHand(const QString& dir);
TRowResult RunSlowDecodeTimed(const QString& dir);

struct TListRow {
  const char* name;     // for --only
  const char* label;
  const char* timed;    // what the row's ms are
  void (*make)(const QString& dir);
  TRowResult (*run)(const QString& dir);
};
std::span<const TListRow> ListRows();

}  // namespace resp
