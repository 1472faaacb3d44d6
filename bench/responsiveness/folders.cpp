// Big folders opened as a user opens them: Open Folder, then OK, and the
// folder dialog on a folder of many sub-folders.
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/FormBrowseFolder.h"
#include "app/FormMain.h"
#include "app/Settings.h"
#include "bench/responsiveness/Responsiveness.h"
#include "platform/Application.h"
#include "platform/Background.h"
#include "platform/FolderControls.h"

using namespace lnv;

namespace resp {

QString BigFiles(const QString& dir) { return QDir(dir).filePath(QStringLiteral("files-200000")); }
QString BigFolders(const QString& dir) { return QDir(dir).filePath(QStringLiteral("folders-50000")); }

// Empty pictures whose dates run in another order than their names, so that
// the two sorts differ; and empty folders.
void MakeBigFolders(const QString& dir) {
  const QString made = QDir(dir).filePath(QStringLiteral("big-folders-made"));
  if (QFile::exists(made)) return;
  std::fprintf(stderr, "making %d files and %d folders in %s\n", kBigFiles, kBigSubfolders, qPrintable(dir));
  QDir().mkpath(BigFiles(dir));
  QDir().mkpath(BigFolders(dir));
  const time_t base = time(nullptr) - time_t(400) * 86400;
  for (int i = 0; i < kBigFiles; ++i) {
    const QByteArray path =
        QFile::encodeName(BigFiles(dir) + QStringLiteral("/IMG_%1.jpg").arg(i, 6, 10, QChar(u'0')));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) Die("cannot write a file");
    timespec times[2] = {};
    times[0].tv_sec = times[1].tv_sec = base + time_t((std::uint32_t(i) * 2654435761u) % (400u * 86400u));
    ::futimens(fd, times);
    ::close(fd);
  }
  for (int i = 0; i < kBigSubfolders; ++i) {
    const QByteArray path =
        QFile::encodeName(BigFolders(dir) + QStringLiteral("/folder %1").arg(i, 5, 10, QChar(u'0')));
    if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST) Die("cannot make a folder");
  }
  Save(made, QByteArray());
}

// Open Folder, then OK on the folder in the sort order a second after the
// dialog has appeared (the dialog's own reading done, as a user would see it),
// measured from OK until the show has started on the whole list. With escape,
// Escape is pressed 100 ms after OK, as a user's key comes: whenever the
// window reads it.
TResult RunOpenFolder(const QString& folder, int sortFiles, bool escape) {
  TResult r;
  QTemporaryDir dir;
  const auto form = StartWindow(dir);
  LastFolder = folder;
  SortFiles = sortFiles;
  IncludeSubfolders = false;
  FileFilter = 0;
  QElapsedTimer clock;
  TWindowWatch watch(*form, clock, [](const QString& caption) {
    return caption.startsWith(ApplicationTitle + QStringLiteral("[1/"));
  });
  std::thread key;
  double pressed = -1;
  QElapsedTimer shown;
  TStallProbe probe([&] {
    auto* d = qobject_cast<TFormBrowseFolder*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible() || clock.isValid()) return;
    if (!shown.isValid()) shown.start();
    if (shown.elapsed() < 1000) return;
    clock.start();
    probe.Start();
    if (escape)
      key = std::thread([&, view = form->ImgView1] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pressed = clock.nsecsElapsed() / 1e6;
        QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
      });
    d->BitBtnOk->click();
  });
  probe.Start();
  QTimer::singleShot(0, form.get(), [&] { form->ButtonOpenClick(); });
  QElapsedTimer limit;
  limit.start();
  while (limit.elapsed() < 300000 && (escape ? watch.hidden < 0 : watch.wanted < 0))
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  r.stall = probe.Longest();
  r.caption = watch.wanted;
  if (key.joinable()) key.join();
  if (escape && watch.hidden >= 0) {
    r.escape = watch.hidden - pressed;
    QElapsedTimer s;
    s.start();
    while (BackgroundTasksRunning() > 0 && s.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    r.end = BackgroundTasksRunning() == 0 ? s.nsecsElapsed() / 1e6 : -1;
  }
  std::snprintf(r.outcome, sizeof r.outcome, "%lld entries", static_cast<long long>(PictureList.size()));
  form->close();
  return r;
}

// Open Folder on the folder of many sub-folders: until the dialog shows, and
// until its list holds them all; then the dialog is cancelled.
TResult RunFolderDialog(const QString& folder) {
  TResult r;
  QTemporaryDir dir;
  const auto form = StartWindow(dir);
  LastFolder = folder;
  QElapsedTimer clock;
  TStallProbe probe([&] {
    auto* d = qobject_cast<TFormBrowseFolder*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    if (r.caption < 0) r.caption = clock.nsecsElapsed() / 1e6;
    if (d->JvDirectoryListBox1->model()->rowCount() < kBigSubfolders) return;
    r.filled = clock.nsecsElapsed() / 1e6;
    r.stall = probe.Longest();
    d->reject();
  });
  bool done = false;
  QTimer::singleShot(0, form.get(), [&] {
    clock.start();
    probe.Start();
    form->ButtonOpenClick();
    done = true;
  });
  QElapsedTimer limit;
  limit.start();
  while (!done && limit.elapsed() < 300000) QApplication::processEvents(QEventLoop::AllEvents, 5);
  form->close();
  return r;
}

}  // namespace resp
