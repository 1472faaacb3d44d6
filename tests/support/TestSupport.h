#pragma once
// Shared helpers for the test programs.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstring>
#include <functional>

#include "imaging/RowBands.h"
#include "platform/Dialogs.h"
#include "transitions/GlobalSettings.h"

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace lnvtest {

// Folder with the small fixture files of the tests.
inline QString dataDir() { return QStringLiteral(LNV_TEST_DATA); }

// The folder of the program in the build, where the build puts the files shipped beside it.
inline QString programDir() { return QStringLiteral(LNV_PROGRAM_DIR); }

// A file of the program's own resources/ folder (the shipped language files).
inline QString resourceFile(const char* name) {
  return QDir(dataDir() + QStringLiteral("/../../resources")).filePath(QString::fromLatin1(name));
}

// Runs the event loop until done holds, as a user waits for it; false when it
// did not within the time, which is long enough for a loaded machine.
inline bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Message boxes go into `boxes` and are answered with OK, with no modal loop.
inline void RecordBoxes(QStringList& boxes) {
  lnv::SetDialogHookForTesting([&boxes](lnv::TDialogKind, const QString& text) {
    boxes << text;
    return int(lnv::mrOk);
  });
}

// Restores the engine-wide effect settings a test changes.
struct SettingsGuard {
  lnv::TPVImgGlobalSettings saved = lnv::PVGlobalSettings();
  ~SettingsGuard() { lnv::PVGlobalSettings() = saved; }
};

// The work of a frame split at its finest, one row a band at least, on up to
// Threads threads, until the end of the scope.
struct BandsEverywhere {
  explicit BandsEverywhere(int Threads) {
    lnv::SetBandThreads(Threads);
    lnv::SetThreadWork(0);
  }
  ~BandsEverywhere() {
    lnv::SetBandThreads(0);
    lnv::SetThreadWork(-1);
  }
};

// A picture of one colour.
inline QImage Flat(int w, int h, QRgb colour) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  return img;
}

// A named component of a fixture window.
template <typename T, typename Parent>
T* Make(Parent* parent, const char* name) {
  T* o = new T(parent);
  o->setObjectName(QString::fromLatin1(name));
  return o;
}

inline QAction* MakeAction(QObject* parent, const char* name, const QString& caption, const QString& hint = {}) {
  QAction* a = Make<QAction>(parent, name);
  a->setText(caption);
  if (!hint.isEmpty()) a->setToolTip(hint);
  return a;
}

// The window loses the activation to another window of the program and gets it
// back, as after a dialog.
inline void ReturnFromOwnWindow(QWidget& window) {
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  QApplication::setActiveWindow(&window);
}

#ifdef Q_OS_UNIX
// A file that exists but cannot be opened, whoever runs the test: a socket.
// Gives its descriptor, to be closed when done; -1 when it cannot be made.
inline int MakeSocketFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  sockaddr_un addr{};
  if (size_t(native.size()) >= sizeof(addr.sun_path)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
#endif

}  // namespace lnvtest
