#include "app/Program.h"

#include "app/FormMain.h"
#include "app/SlideShow.h"
#include "imaging/PictureLoader.h"
#include "platform/Application.h"
#include "platform/Background.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace lnv {

bool IsScreenSaverPreviewOrConfig(const QString& programFile, const QStringList& args) {
  if (AsciiUpperCase(ExtractFileExt(programFile)) != QLatin1String(".SCR") || args.isEmpty()) return false;
  QString first = args.first();
  if (first.size() > 1) first = AsciiUpperCase(first.mid(1, 1));
  return first == QLatin1String("P") || first == QLatin1String("C");
}

int RunProgram() {
  try {
    // The preview and configuration requests of a screen saver end the
    // program as soon as its message loop starts; the window is still built
    // and shown, but never closed, so nothing is written back.
    if (IsScreenSaverPreviewOrConfig(ProgramFileName(), ParamList)) Terminate();
    ApplicationTitle = QStringLiteral("Lanternova ");
    QApplication::setQuitOnLastWindowClosed(true);
    auto form = std::make_unique<TFormMain>();
    form->show();
    // Without a window manager nobody else hands the new window the focus.
    form->activateWindow();
    QApplication::exec();
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    ShowException(QStringLiteral("Unknown error"));
  }
  return 0;
}

}  // namespace lnv

int WinMain(int argc, char** argv) {
  lnv::GiveLargeBlocksBack();
  // The application object comes first: a worker that used Qt before it
  // exists (Qt's image readers load plugins, a file is a QObject) would be
  // taken for the main thread, and the run would be broken from its start.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Lanternova"));
  QApplication::setOrganizationName(QStringLiteral("Velmorra"));
  lnv::ParamList = lnv::CommandLineArguments(argc, argv);
  // The picture the command line names is decoded while the window is built.
  const QString path = lnv::CommandLinePath(lnv::ParamList);
  if (!path.isEmpty()) lnv::DecodeAheadForStart(path);
  const int result = lnv::RunProgram();
  // No decode may go on past the application object. The settings are written
  // by now: a decode that does not stop when told to (inside a library that
  // cannot be interrupted) does not hold the program's end.
  if (!lnv::PictureLoader().Stop(200) || lnv::BackgroundTasksRunning() > 0) {
    std::fflush(nullptr);
    std::_Exit(result);
  }
  // Their work done, threads may still be letting go of what Qt gave them.
  lnv::JoinEndedThreads();
  return result;
}
