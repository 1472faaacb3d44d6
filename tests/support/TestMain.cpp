#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include "imaging/PictureLoader.h"
#include "platform/Background.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Keep the tests away from the user's own settings and data folders.
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // No worker may still be reading or drawing while the process takes down
  // what it uses.
  lnv::PictureLoader().Stop(10000);
  QElapsedTimer clock;
  clock.start();
  while (lnv::BackgroundTasksRunning() > 0 && clock.elapsed() < 10000) QThread::msleep(5);
  return result;
}
