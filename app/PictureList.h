#pragma once
// The picture list: the entry format, folder scan, mask, sort orders,
// slide-list files and the Open Folder command.
//
// An entry is one text per picture in comma-text form: file name, rotation
// code, effect number, delay in milliseconds. A text without any double quote
// is the file name alone, blanks and commas included.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace lnv {

// The fields of an entry as the comma-text rules split them; with a limit, no
// more than that many.
QStringList ListFields(const QString& entry, qsizetype limit = -1);
// The entry of a picture by its path alone: the path itself, or, when it holds a
// double quote, the path in double quotes with each of its own doubled, so that
// field 0 reads back as exactly the path.
QString PathEntry(const QString& path);
// Field n of the entry; empty when the entry has n fields or fewer.
QString GetListField(const QString& entry, int n);
// The entry with field n replaced by value (missing fields before it added
// empty). The written entry always holds its file name in double quotes, so it
// reads back field by field.
QString SetListField(const QString& entry, int n, const QString& value);

// True when the name matches one of the ";"-separated parts of the mask.
// Throws EMaskException for a part that cannot be read.
bool MatchesFileMask(const QString& fileName, const QString& mask);

// How a list read on a worker is told to stop, and how it tells how far it
// has come.
struct TReadControl {
  const std::atomic<bool>* Stop = nullptr;  // once set, the read ends at its next entry
  // Now and then, on the reading thread: the entries so far and the folder
  // being read.
  std::function<void(qsizetype count, const QString& folder)> Progress;
};

// What a folder scan keeps: the pictures that pass the ";"-separated mask,
// from the sub-folders too when asked.
struct TScanOptions {
  QString Mask = QStringLiteral("*.*");
  bool Subfolders = false;
};

// Appends every picture of the folder (and of its subfolders with
// options.Subfolders) that passes the mask to the list, in the order the file
// system gives the entries; a subfolder's pictures come where its own entry
// comes. No folder is scanned twice, however links lead back into the tree.
// Touches no widget, so that it can run on any thread.
void ScanFolder(const QString& folder, QStringList& list, const TScanOptions& options,
                const TReadControl& control = {});
// The scan as the settings ask for it: file_mask and IncludeSubfolders.
void ScanFolder(const QString& folder, QStringList& list);

// The index of the entry whose file is the path, letter case ignored; -1 for none.
int32_t IndexOfEntry(const QStringList& list, const QString& path);

// The last-write time of a file as the date sort compares it: local time in
// two-second steps. A file that is not there (gone since the scan) is older than
// any other.
qint64 FileAgeKey(const QString& fileName);

// -1, 0 or 1 as the file of entry index1 is older, as old as, or newer than
// that of entry index2.
int CompareFileDates(const QStringList& list, int index1, int index2);

// Sorts the whole list by the SortFiles setting: 0 by name (whole entries,
// locale-aware, letter case ignored), 1 by file date, oldest first (a file gone
// since the scan first of all); any other value keeps the order.
void SortPictureList(QStringList& list, int32_t sortFiles);

// Slide-list files: ".lnvp" or ".txt", letter case ignored.
bool IsSlideListFile(const QString& path);

// A file that cannot be opened or read: which of the two failed, the file, and the
// system's reason (none for a file that is too large).
class EFOpenError : public std::runtime_error {
 public:
  enum TFailure { foOpen, foRead, foTooLarge, foTooManyEntries };
  EFOpenError(TFailure failure, const QString& fileName, const QString& why);
  TFailure Failure;
  QString FileName;
  QString Why;
};

// The largest slide-list file that is read: far more than any show needs, and
// little enough that reading one never exhausts the machine's memory.
constexpr qint64 kMaxSlideListBytes = qint64(256) << 20;
// The most pictures a slide list may hold: more than any show needs, and few
// enough that the list and each walk over it stay light.
constexpr qsizetype kMaxSlideListEntries = 1'000'000;

// The entries of a slide-list file: its lines, in order, less those whose file
// is of no known picture format (empty lines and lines longer than any path
// included). A byte-order mark selects UTF-8 or UTF-16; without one the text
// is UTF-8 when the bytes are valid UTF-8, else the local 8-bit code page.
// Throws EFOpenError when it cannot be read, is larger than kMaxSlideListBytes
// or holds more than kMaxSlideListEntries pictures. Touches no widget, so that
// it can run on any thread.
QStringList ReadSlideListFile(const QString& fileName);

// The list takes the place of the show's PictureList; the one before is freed
// on a worker, where a long one holds nothing up.
void TakePictureList(QStringList lines);
// Frees the entries on a worker.
void FreeInBackground(QStringList entries);

}  // namespace lnv
