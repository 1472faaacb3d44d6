#pragma once
// The program's settings: one variable per stored value, named by its key
// (blanks dropped), read once while the main window is built and written once
// when it closes. Everything in between works on the variables directly.
#include <QString>
#include <cstdint>

class QSettings;

namespace lnv {

extern bool Repeat;                 // wrap around at the ends of the list
extern bool Forward;                // the timed show moves forward
extern bool Revers;                 // the timed show moves backward
extern bool Random;                 // the timed show picks random entries
extern int32_t Effect;              // transition number; 0 a random one per slide
extern int32_t Duration;            // length of one transition, ms
extern bool Timed;                  // the timed show runs
extern int32_t ShowDelay;           // time a slide stays, ms

// The shortest delay the slide and preview timers run with, in ms: a stored
// delay of 0 (or less) would otherwise stop the timed show for good, or make a
// timer fire without pause. The stored value stays what the user chose.
constexpr int kMinShowDelay = 100;
extern bool Reduce;                 // shrink large pictures to the view
extern bool Enlarge;                // enlarge small pictures to the view
extern int32_t BackgroundColor;     // 0x00BBGGRR
extern int32_t BackgroundColor2;    // gradient end, 0x00BBGGRR
extern int32_t ThumbWidth;          // kept in the store only
extern int32_t ThumbHeight;         // kept in the store only
extern bool BackgroundImage;        // "Background Image": a picture instead of the gradient
extern int32_t BackgroundImageMode; // "Background Image Mode": 0 tiled, 1 stretched, 2 normal
extern QString BackgroundImageFile; // "Background Image File"
extern QString Language;            // language file, relative to the program's folder
extern bool InfoIniError;           // "Info Ini Error": report a failed save; read only
extern bool EnableTransition;       // "Enable Transition"
extern bool IncludeSubfolders;      // "Include Subfolders"
extern int32_t FileFilter;          // "File Filter": entry of the folder dialog's type list
extern QString LastFolder;
extern int32_t SortFiles;           // 0 by name, 1 by file date
extern QString file_mask;           // ";"-separated masks
extern bool AutoOpenFolder;
extern QString AutoFolder;          // file name of the last picture loaded
extern bool ShowThePromptBar;       // "Show the Prompt Bar"
extern int32_t ToolbarPos;          // 0 top, 1 bottom, 2 left, 3 right
extern int32_t WindowState;         // 0 normal, 1 minimized, 2 maximized
extern int32_t WindowWidth;
extern int32_t WindowHeight;
extern int32_t WindowLeft;
extern int32_t WindowTop;

// Read all settings from the store (creating the store when it is missing).
void LoadSettings();
// Read the 34 values from an open store, each with its default; without a
// store every value takes its default.
void ReadSettings(QSettings* store);
// Write the settings back; a failure is reported only with "Info Ini Error".
void SaveSettings();
// Write the 33 values (all but "Info Ini Error") into an open store; false
// when the store could not take them.
bool WriteSettings(QSettings& store);

// Where the store lives. Elsewhere than on Windows it is a file
// (".../Velmorra/Lanternova.reg" in the user's configuration folder); a
// non-empty override puts it at that file, on Windows too.
QString SettingsFileName();
void SetSettingsFileForTesting(const QString& fileName);

}  // namespace lnv
