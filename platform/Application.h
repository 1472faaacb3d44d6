#pragma once
// What the program asks of its application object: its title, the program
// file's name and folder, the command-line arguments, and the request to end
// the message loop.
#include <QString>
#include <QStringList>

namespace lnv {

// The application's title; captions and message boxes start with it.
extern QString ApplicationTitle;

// The arguments after the program's own name. Set from the process at start;
// tests put their own in.
extern QStringList ParamList;

// Full path of the program file. Empty means the running executable; tests
// set it to stand for another program name.
extern QString ProgramFileOverride;
QString ProgramFileName();

// The program's folder with its trailing separator.
QString ProgramFolder();

// Ask the message loop to end as soon as it looks at its queue.
void Terminate();

}  // namespace lnv
