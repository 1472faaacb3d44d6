#pragma once
// Text and path helpers with the exact rules the program's settings, command
// line and lists are written against.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace lnv {

// The path separator of this system, as the program's folders end in it.
QString PathDelim();

// A decimal (or "$"/"0x" hexadecimal) integer with optional leading blanks and
// sign; anything else, trailing characters included, or a value outside 32 bits
// gives the default.
int32_t StrToIntDef(const QString& text, int32_t def);

// Upper- and lower-casing of the letters a..z only, so that a switch or an
// extension compares the same whatever the locale.
QString AsciiUpperCase(const QString& text);
QString AsciiLowerCase(const QString& text);

// The folder part of a path, up to and including its last separator; empty
// when the path has none.
QString ExtractFilePath(const QString& path);
// The extension with its dot (".jpg"), taken after the last separator; empty
// when the name has no dot.
QString ExtractFileExt(const QString& path);
// The same, as a view into the path.
QStringView ExtractFileExtView(QStringView path);

// Lines ending at CR, LF or CR LF; a break at the very end starts no line. Any
// text splits, valid UTF-16 or not.
QStringList SplitTextLines(const QString& text);

// Opens a regular file, or a link to one, for reading. A FIFO, socket, device
// or folder is refused, and nothing is opened in a way that could wait for a
// writer. False, with the reason in error, when the file cannot be had.
bool OpenRegularFile(QFile& file, const QString& fileName, QString* error = nullptr);

// Reads the rest of the device, but never more than limit bytes whatever size
// it reports: false, with the reason in error, when it holds more or a read
// fails.
bool ReadAtMost(QIODevice& device, qint64 limit, QByteArray& bytes, QString* error = nullptr);

// Blocks of a megabyte and more (pictures, frames) get memory of their own from
// the system and give it back when they are freed, however many came before;
// otherwise freed pictures stay with the process. Call once at start.
void GiveLargeBlocksBack();

}  // namespace lnv
