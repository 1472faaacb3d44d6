#pragma once

// The program entry: builds the application object and the main window and runs
// the message loop until the main window closes.
int WinMain(int argc, char** argv);
