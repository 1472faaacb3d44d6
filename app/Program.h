#pragma once
// The program entry: builds the application object and the main window and
// runs the message loop until the main window closes.
#include <QString>
#include <QStringList>

namespace lnv {

// True for a start as a screen saver's preview or configuration: a program
// file with the extension ".scr" (any case) and a first argument whose second
// character is "p" or "c" in either case, or that is exactly "P" or "C".
bool IsScreenSaverPreviewOrConfig(const QString& programFile, const QStringList& args);

// The start-up after the application object exists: title, main window,
// message loop. Reads the arguments from ParamList; returns 0.
int RunProgram();

}  // namespace lnv

// The program entry; main calls it.
int WinMain(int argc, char** argv);
