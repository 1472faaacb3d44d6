#pragma once
// Waiting for the pictures that the show reads on its worker thread.
#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QString>
#include <optional>

#include "app/Settings.h"
#include "app/SlideShow.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "tests/support/TestSupport.h"
#include "imaging/ImgIO.h"

namespace lnvtest {

// A window test of its own: a settings file in its folder, its message boxes
// recorded and answered, no command line, and no end of the run when its
// window closes.
inline void StartWindowTest(const QTemporaryDir& dir, QStringList& boxes) {
  lnv::SetSettingsFileForTesting(dir.filePath(QStringLiteral("Lanternova.reg")));
  RecordBoxes(boxes);
  QApplication::setQuitOnLastWindowClosed(false);
  lnv::ParamList.clear();
}

// Runs the event loop until the picture the show asked for has arrived, as a
// user waits for it; false when it did not come within the time.
inline bool WaitForShow(int timeoutMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (lnv::ShowPending() && clock.elapsed() < timeoutMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return !lnv::ShowPending();
}

// Reads a file through the loader as the show does and waits for the result.
inline lnv::TLoaded LoadAndWait(lnv::TImgIO& io, const QString& file, bool detectByContent = true) {
  std::optional<lnv::TLoaded> got;
  io.LoadFromFile(file, detectByContent, lnv::TDisplay(), [&got](const lnv::TLoaded& loaded) { got = loaded; });
  QElapsedTimer clock;
  clock.start();
  while (!got && clock.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  if (!got) io.CancelLoad();
  return got.value_or(lnv::TLoaded());
}

}  // namespace lnvtest
