#include "app/Program.h"

#include <QApplication>
#include <QMainWindow>

int WinMain(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow w;
  w.setWindowTitle(QStringLiteral("Lanternova " LNV_VERSION_TEXT));
  w.show();
  return app.exec();
}
