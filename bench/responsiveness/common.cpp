/*
 * Gives the runs their common start and tools: a window on its own settings, key presses, file
 * writing and a bounded turn of the event loop. A run gets its window from StartWindow, sends keys
 * with Press and reads the outcome with WhatShows. A failed write ends the process with status 2,
 * so callers have no error to check.
 */
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "app/FormMain.h"
#include "app/Settings.h"
#include "bench/responsiveness/Responsiveness.h"
#include "platform/Dialogs.h"

using namespace lnv;

namespace resp {

void Die(const char* what) {
  std::fprintf(stderr, "responsiveness: %s\n", what);
  std::exit(2);
}

void Save(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) Die("cannot write a file");
}

void SaveWhole(const QString& path, const std::function<void(QFile&)>& write) {
  const QString part = path + QStringLiteral(".part");
  {
    QFile f(part);
    if (!f.open(QIODevice::WriteOnly)) Die("cannot write a file");
    write(f);
    // The flush brings out errors of bytes still buffered; the block then closes the file before
    // it is renamed.
    if (!f.flush() || f.error() != QFileDevice::NoError) Die("cannot write a file");
  }
  // QFile::rename does not overwrite, so an earlier file has to go first.
  QFile::remove(path);
  if (!QFile::rename(part, path)) Die("cannot write a file");
}

std::unique_ptr<TFormMain> StartWindow(const QTemporaryDir& dir) {
  SetSettingsFileForTesting(dir.filePath(QStringLiteral("Lanternova.reg")));
  SetDialogHookForTesting([](TDialogKind, const QString&) { return int(mrOk); });
  auto form = std::make_unique<TFormMain>();
  EnableTransition = false;
  form->resize(1600, 1000);
  form->show();
  QApplication::setActiveWindow(form.get());
  form->ImgView1->setFocus();
  return form;
}

void Press(QWidget* w, int key) {
  // sendEvent delivers at once, so Press returns only when the handlers have run, and timing the
  // call times them.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

QString WhatShows(const TFormMain& form) {
  const QImage& shown = form.ImgView1->Bitmap();
  if (shown.isNull()) return form.ImgView1->Message();
  return QStringLiteral("shown %1x%2").arg(shown.width()).arg(shown.height());
}

void Describe(TRowResult& r, const QString& caption, const QString& outcome) {
  std::snprintf(r.caption, sizeof r.caption, "%s", qPrintable(caption));
  std::snprintf(r.outcome, sizeof r.outcome, "%s", qPrintable(outcome));
}

void RunUntil(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer limit;
  // done() is asked before the first turn, so nothing is processed if it already holds or limitMs
  // is 0.
  limit.start();
  while (!done() && limit.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace resp
