#pragma once
// Waiting for the pictures that the show reads on its worker thread.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <optional>

#include "app/SlideShow.h"
#include "imaging/ImgIO.h"

namespace lnvtest {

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
