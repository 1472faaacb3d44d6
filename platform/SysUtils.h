#pragma once
// Text and path helpers with the exact rules the program's settings, command
// line and lists are written against.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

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

// File names as the system holds them. On Unix a name is a string of bytes, most
// often UTF-8 but not always: what is UTF-8 reads as text, and each byte that is
// not stands as one lone surrogate U+DC80..U+DCFF, so that every name goes back
// to the system as exactly the bytes it came as. On Windows a name is text already.
// Every path that comes from the system or goes to it passes through this pair.
QString DecodeFileName(const QByteArray& name);
QByteArray EncodeFileName(const QString& name);
// A file name for the eye: each byte that was not UTF-8 as a replacement mark.
QString DisplayFileName(const QString& name);
// The program's arguments after its own name (Qt's options taken out), each as a
// file name would be: call after the application object has been made.
QStringList CommandLineArguments(int argc, char** argv);

// What the system says of a path, links followed. (FileStamp tells one version
// of a file from another.)
struct TFileStatus {
  bool Exists = false;
  bool IsDir = false;
  bool IsFile = false;  // a regular file
  qint64 ModifiedNs = 0;  // last write, nanoseconds since 1970 (UTC)
};
TFileStatus GetFileStatus(const QString& path);
// The path with every link and "." or ".." resolved; empty when there is none.
QString CanonicalPath(const QString& path);
// Deletes a file (never a folder); false, with the reason in error, when it stays.
bool RemoveFile(const QString& path, QString* error = nullptr);

// One entry of a folder: a folder or a regular file, links followed. A link that
// leads nowhere, a FIFO, socket or device is left out.
struct TFolderEntry {
  QString Name;
  bool IsDir = false;
};
// The entries of a folder in the order the system gives them, "." and ".." left
// out; empty when it cannot be read.
std::vector<TFolderEntry> ListFolder(const QString& folder);

// Opens a regular file, or a link to one, for reading. A FIFO, socket, device
// or folder is refused, and nothing is opened in a way that could wait for a
// writer. False, with the reason in error, when the file cannot be had.
bool OpenRegularFile(QFile& file, const QString& fileName, QString* error = nullptr);

// Replaces the file with bytes in one step: on any failure (a full disk among them) the
// file stays as it was, or absent when it was absent. False, with the reason in error,
// when it was not replaced.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// The same for a writer that QSaveFile hands a device: what was written must reach the
// disk before the device is committed; false when it did not.
bool FlushWritten(QIODevice& device);

// Reads the rest of the device, but never more than limit bytes whatever size
// it reports: false, with the reason in error, when it holds more or a read
// fails.
bool ReadAtMost(QIODevice& device, qint64 limit, QByteArray& bytes, QString* error = nullptr);

// Blocks of a megabyte and more (pictures, frames) get memory of their own from
// the system and give it back when they are freed, however many came before;
// otherwise freed pictures stay with the process. Call once at start.
void GiveLargeBlocksBack();

}  // namespace lnv
