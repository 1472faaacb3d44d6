#include "platform/Application.h"

#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QDir>

namespace lnv {

QString ApplicationTitle;
QStringList ParamList;
QString ProgramFileOverride;

QString ProgramFileName() {
  if (!ProgramFileOverride.isEmpty()) return ProgramFileOverride;
  return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
}

QString ProgramFolder() {
  QString dir = ExtractFilePath(ProgramFileName());
  if (dir.isEmpty()) dir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + PathDelim();
  return dir;
}

void Terminate() {
  // exit, not quit: quit would first close every window, and the windows'
  // close handlers must not run on this path.
  if (auto* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace lnv
