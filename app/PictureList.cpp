#include "app/PictureList.h"

#include "app/FormBrowseFolder.h"
#include "app/FormMain.h"
#include "app/Settings.h"
#include "app/SlideShow.h"
#include "lang/LangChanger.h"
#include "platform/Application.h"
#include "platform/Background.h"
#include "platform/Dialogs.h"
#include "platform/FolderControls.h"
#include "imaging/ImgIO.h"
#include "platform/Masks.h"
#include "platform/SysUtils.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace lnv {

// ---------------------------------------------------------------- entries

namespace {

bool IsBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

QString QuotedField(const QString& field) {
  QString out = QStringLiteral("\"");
  for (QChar c : field) {
    out += c;
    if (c == u'"') out += c;
  }
  out += u'"';
  return out;
}

bool NeedsQuotes(const QString& field) {
  for (QChar c : field)
    if (c.unicode() <= 32 || c == u'"' || c == u',') return true;
  return false;
}

}  // namespace

QStringList ListFields(const QString& entry, qsizetype limit) {
  QString text = entry;
  // A NUL ends the text, as it ends the class library's.
  const qsizetype nul = text.indexOf(QChar(0));
  if (nul >= 0) text.truncate(nul);
  // Without a double quote the whole text is the file name, as if it stood in quotes.
  if (!text.contains(u'"')) return QStringList{text};

  QStringList fields;
  const qsizetype n = text.size();
  qsizetype p = 0;
  while (p < n && IsBlank(text[p])) ++p;
  while (p < n && (limit < 0 || fields.size() < limit)) {
    QString field;
    if (text[p] == u'"') {
      // Up to the next quote that is not doubled; a doubled one stands for
      // one. Without a closing quote the field runs to the end.
      ++p;
      for (;;) {
        const qsizetype q = text.indexOf(u'"', p);
        if (q < 0) {
          field += QStringView(text).mid(p);
          p = n;
          break;
        }
        field += QStringView(text).mid(p, q - p);
        if (q + 1 < n && text[q + 1] == u'"') {
          field += u'"';
          p = q + 2;
          continue;
        }
        p = q + 1;
        break;
      }
    } else {
      const qsizetype start = p;
      while (p < n && text[p].unicode() > 32 && text[p] != u',') ++p;
      field = text.mid(start, p - start);
    }
    fields.append(field);
    while (p < n && IsBlank(text[p])) ++p;
    if (p < n && text[p] == u',') {
      if (p + 1 == n) fields.append(QString());
      do ++p;
      while (p < n && IsBlank(text[p]));
    }
  }
  return fields;
}

QString PathEntry(const QString& path) { return path.contains(u'"') ? QuotedField(path) : path; }

QString GetListField(const QString& entry, int n) {
  if (n < 0) return QString();
  const QStringList fields = ListFields(entry, qsizetype(n) + 1);
  return n < fields.size() ? fields[n] : QString();
}

QString SetListField(const QString& entry, int n, const QString& value) {
  if (n < 0) return entry;
  QStringList fields = ListFields(entry);
  while (fields.size() <= n) fields.append(QString());
  fields[n] = value;
  QString out;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i > 0) out += u',';
    out += (i == 0 || NeedsQuotes(fields[i])) ? QuotedField(fields[i]) : fields[i];
  }
  return out;
}

// ---------------------------------------------------------------- scan

namespace {

// IsKnownFormat by extension, asked once for each extension met.
class TKnownExtensions {
 public:
  bool Known(QStringView fileName) {
    const QStringView ext = ExtractFileExtView(fileName);
    // Names in a row mostly share their extension.
    if (fLastValid && ext == fLast) return fLastKnown;
    // Looked up without a copy; only a new extension is stored.
    auto it = fKnown.constFind(QString::fromRawData(ext.data(), ext.size()));
    if (it == fKnown.constEnd()) it = fKnown.insert(ext.toString(), IsKnownFormat(ext.toString(), true));
    fLast = it.key();
    fLastKnown = it.value();
    fLastValid = true;
    return fLastKnown;
  }

 private:
  QHash<QString, bool> fKnown;
  QString fLast;  // the extension asked last, and its answer
  bool fLastKnown = false;
  bool fLastValid = false;
};

// The parts of a ";"-separated mask, read once for a whole scan.
class TFileMask {
 public:
  explicit TFileMask(const QString& mask) {
    for (const QString& part : mask.split(u';')) fParts.emplace_back(part);
  }
  bool Matches(const QString& name) const {
    return std::any_of(fParts.begin(), fParts.end(), [&](const TMask& m) { return m.Matches(name); });
  }

 private:
  std::vector<TMask> fParts;
};

// How often a scan tells how far it has come: often enough that the count
// is seen to grow, rarely enough that the telling costs nothing.
constexpr qint64 kProgressEveryNs = 50'000'000;

struct TScan {
  TFileMask mask;
  bool subfolders;
  const TReadControl& control;
  QSet<QString> folders;       // every folder scanned, by its real path
  TKnownExtensions known;
  QElapsedTimer sinceProgress;  // invalid until the first report

  bool Stopped() const { return control.Stop && control.Stop->load(std::memory_order_relaxed); }
  bool Known(const QString& name) { return known.Known(name); }
  // The first entry is reported at once, then one now and then.
  void Progress(const QStringList& list, const QString& folder) {
    if (!control.Progress || (sinceProgress.isValid() && sinceProgress.nsecsElapsed() < kProgressEveryNs)) return;
    control.Progress(list.size(), folder);
    sinceProgress.start();
  }
};

QString FolderWithSeparator(const QString& folder) {
  if (folder.isEmpty()) return folder;
  const QChar last = folder.back();
#ifdef Q_OS_WIN
  if (last == u':' || last == u'\\' || last == u'/') return folder;
  if (folder.size() == 1 && last.isLetter()) return folder + QStringLiteral(":\\");
#else
  if (last == u'/') return folder;
#endif
  return folder + PathDelim();
}

// The entries of one folder, each with whether it is a folder (links
// followed), in the order a Windows file system gives them: by name, letter
// case ignored as its upper-case table does. A Unix folder lists its entries
// in no useful order, and a show that starts from the command line is not
// sorted, so without this its pictures would come in a seemingly random order.
class TFolderReader {
 public:
  explicit TFolderReader(const QString& folder) : fEntries(ListFolder(folder.isEmpty() ? QStringLiteral(".") : folder)) {
#ifdef Q_OS_UNIX
    std::vector<QString> keys;
    keys.reserve(fEntries.size());
    for (const TFolderEntry& e : fEntries) keys.push_back(e.Name.toUpper());
    std::vector<size_t> order(fEntries.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      const int c = QString::compare(keys[a], keys[b]);
      return c != 0 ? c < 0 : QString::compare(fEntries[a].Name, fEntries[b].Name) < 0;
    });
    std::vector<TFolderEntry> sorted;
    sorted.reserve(fEntries.size());
    for (size_t i : order) sorted.push_back(std::move(fEntries[i]));
    fEntries = std::move(sorted);
#endif
  }
  TFolderReader(const TFolderReader&) = delete;
  TFolderReader& operator=(const TFolderReader&) = delete;

  bool Next(QString& name, bool& isDir) {
    if (fNext >= fEntries.size()) return false;
    name = std::move(fEntries[fNext].Name);
    isDir = fEntries[fNext].IsDir;
    ++fNext;
    return true;
  }

 private:
  std::vector<TFolderEntry> fEntries;
  size_t fNext = 0;
};

// False when the scan was told to stop.
bool ScanOne(const QString& folderIn, QStringList& list, TScan& scan) {
  const QString folder = FolderWithSeparator(folderIn);
  TFolderReader reader(folder);
  QString name;
  bool isDir = false;
  while (reader.Next(name, isDir)) {
    if (scan.Stopped()) return false;
    scan.Progress(list, folder);
    if (isDir) {
      if (scan.subfolders) {
        // A link that leads back to a folder already scanned is not followed,
        // so a loop of links ends at once.
        const QString sub = folder + name;
        const QString real = CanonicalPath(sub);
        if (!real.isEmpty() && !scan.folders.contains(real)) {
          scan.folders.insert(real);
          if (!ScanOne(sub + PathDelim(), list, scan)) return false;
        }
      }
    } else if (scan.Known(name) && scan.mask.Matches(name)) {
      list.append(PathEntry(folder + name));
    }
  }
  return true;
}

}  // namespace

bool MatchesFileMask(const QString& fileName, const QString& mask) { return TFileMask(mask).Matches(fileName); }

void ScanFolder(const QString& folder, QStringList& list, const TScanOptions& options, const TReadControl& control) {
  TScan scan{TFileMask(options.Mask), options.Subfolders, control, {}, {}, {}};
  const QString real = CanonicalPath(folder.isEmpty() ? QStringLiteral(".") : folder);
  if (!real.isEmpty()) scan.folders.insert(real);
  ScanOne(folder, list, scan);
}

void ScanFolder(const QString& folder, QStringList& list) {
  ScanFolder(folder, list, TScanOptions{file_mask, IncludeSubfolders});
}

int32_t IndexOfEntry(const QStringList& list, const QString& path) {
  for (qsizetype i = 0; i < list.size(); ++i)
    if (GetListField(list[i], 0).compare(path, Qt::CaseInsensitive) == 0) return int32_t(i);
  return -1;
}

// ---------------------------------------------------------------- sorting

qint64 FileAgeKey(const QString& fileName) {
  const TFileStatus st = GetFileStatus(fileName);
  // A file that has gone since the scan sorts first rather than stopping the show.
  if (!st.Exists || st.IsDir) return std::numeric_limits<qint64>::min();
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(st.ModifiedNs / 1'000'000).toLocalTime();
  const qint64 seconds = t.date().toJulianDay() * 86400 + t.time().msecsSinceStartOfDay() / 1000;
  return seconds / 2;
}

int CompareFileDates(const QStringList& list, int index1, int index2) {
  const qint64 a = FileAgeKey(GetListField(list.at(index1), 0));
  const qint64 b = FileAgeKey(GetListField(list.at(index2), 0));
  return a < b ? -1 : a > b ? 1 : 0;
}

namespace {

// Puts the entries in the order of their keys; entries with equal keys keep
// their order.
template <typename Less>
void SortByKeys(QStringList& list, Less less) {
  std::vector<qsizetype> order(size_t(list.size()));
  std::iota(order.begin(), order.end(), qsizetype(0));
  std::stable_sort(order.begin(), order.end(), less);
  QStringList sorted;
  sorted.reserve(list.size());
  for (qsizetype i : order) sorted.append(std::move(list[i]));
  list = std::move(sorted);
}

}  // namespace

void SortPictureList(QStringList& list, int32_t sortFiles) {
  if (sortFiles == 0) {
    // The keys are taken from case-folded text: the collator of the "C" locale
    // would otherwise tell the cases apart. An entry whose path holds a double
    // quote stands in quotes; it sorts by its path like the others.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(list.size()));
    for (const QString& entry : list)
      keys.push_back(collator.sortKey((entry.contains(u'"') ? GetListField(entry, 0) : entry).toCaseFolded()));
    SortByKeys(list, [&](qsizetype a, qsizetype b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
  } else if (sortFiles == 1) {
    std::vector<qint64> keys;
    keys.reserve(size_t(list.size()));
    for (const QString& entry : list) keys.push_back(FileAgeKey(GetListField(entry, 0)));
    SortByKeys(list, [&](qsizetype a, qsizetype b) { return keys[size_t(a)] < keys[size_t(b)]; });
  }
}

// ---------------------------------------------------------------- list files

bool IsSlideListFile(const QString& path) {
  const QString ext = AsciiLowerCase(ExtractFileExt(path));
  return ext == QLatin1String(".lnvp") || ext == QLatin1String(".txt");
}

namespace {

// How the bytes of a list file are its text.
enum class TListCoding { Utf8, Utf16LE, Utf16BE, EightBit };

// The bytes of one code unit of the coding.
qsizetype UnitOf(TListCoding coding) {
  return coding == TListCoding::Utf16LE || coding == TListCoding::Utf16BE ? 2 : 1;
}

// A line break begins at `at`. A break is ASCII: it never stands inside a
// character of any coding.
bool BreakAt(const QByteArray& bytes, qsizetype at, TListCoding coding) {
  const qsizetype low = coding == TListCoding::Utf16BE ? 1 : 0;
  const char c = bytes[at + low];
  return (c == '\n' || c == '\r') && (UnitOf(coding) == 1 || bytes[at + 1 - low] == 0);
}

// Where a line break ends, searching back from `end` for the last one in
// [from, end); from when there is none.
qsizetype AfterLastBreak(const QByteArray& bytes, qsizetype from, qsizetype end, TListCoding coding) {
  const qsizetype unit = UnitOf(coding);
  end -= (end - from) % unit;
  for (qsizetype at = end - unit; at >= from; at -= unit)
    if (BreakAt(bytes, at, coding)) return at + unit;
  return from;
}

// Where the line that begins at `from` ends, its break included.
qsizetype AfterNextBreak(const QByteArray& bytes, qsizetype from, TListCoding coding) {
  const qsizetype unit = UnitOf(coding);
  for (qsizetype at = from; at + unit <= bytes.size(); at += unit)
    if (BreakAt(bytes, at, coding)) return at + unit;
  return bytes.size();
}

QStringDecoder Decoder(TListCoding coding) {
  switch (coding) {
    case TListCoding::Utf16LE: return QStringDecoder(QStringDecoder::Utf16LE);
    case TListCoding::Utf16BE: return QStringDecoder(QStringDecoder::Utf16BE);
#ifdef Q_OS_WIN
    case TListCoding::EightBit: return QStringDecoder(QStringDecoder::System);
#else
    // Here the local encoding is UTF-8 itself; the 8-bit text that such a
    // file holds is taken as Latin-1.
    case TListCoding::EightBit: return QStringDecoder(QStringDecoder::Latin1);
#endif
    default: return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  }
}

// A list's text comes a slice of whole lines at a time, so that a long list
// is never held as text all at once beside its bytes.
constexpr qsizetype kTextSlice = qsizetype(1) << 20;

// The coding of the bytes, and where their text begins. Without a byte-order
// mark the text is UTF-8 when the bytes are valid UTF-8, else the local 8-bit
// code page.
TListCoding ListCoding(const QByteArray& bytes, qsizetype& start) {
  start = 0;
  if (bytes.startsWith("\xEF\xBB\xBF")) return start = 3, TListCoding::Utf8;
  if (bytes.startsWith("\xFF\xFE")) return start = 2, TListCoding::Utf16LE;
  if (bytes.startsWith("\xFE\xFF")) return start = 2, TListCoding::Utf16BE;
  return QByteArrayView(bytes).isValidUtf8() ? TListCoding::Utf8 : TListCoding::EightBit;
}

}  // namespace

#ifdef Q_OS_UNIX
namespace {

// A list read as Latin-1 holds each byte as one character. Where a name so
// read is no file but the same bytes name one here (a name on disk that is not
// UTF-8), the entry takes the name the disk has.
QString WithNameOnDisk(const QString& entry, QStringView name, bool quoted) {
  if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; })) return entry;
  const QString read = name.toString();
  if (GetFileStatus(read).Exists) return entry;
  const QString onDisk = DecodeFileName(read.toLatin1());
  if (!GetFileStatus(onDisk).Exists) return entry;
  return quoted ? SetListField(entry, 0, onDisk) : onDisk + entry.mid(name.size());
}

}  // namespace
#endif

EFOpenError::EFOpenError(TFailure failure, const QString& fileName, const QString& why)
    : std::runtime_error(
          ((failure == foOpen ? QStringLiteral("Cannot open file \"") : QStringLiteral("Cannot read file \"")) +
           QDir::toNativeSeparators(fileName) + QStringLiteral("\". ") +
           (failure == foTooLarge         ? QStringLiteral("The file is larger than 256 MB.")
            : failure == foTooManyEntries ? QStringLiteral("The list holds more than 1,000,000 pictures.")
                                          : why))
              .toStdString()),
      Failure(failure),
      FileName(fileName),
      Why(why) {}

QStringList ReadSlideListFile(const QString& fileName) {
  QFile f;
  QString why;
  if (!OpenRegularFile(f, fileName, &why)) throw EFOpenError(EFOpenError::foOpen, fileName, why);
  QByteArray bytes;
  if (!ReadAtMost(f, kMaxSlideListBytes, bytes, &why)) {
    if (f.size() > kMaxSlideListBytes) throw EFOpenError(EFOpenError::foTooLarge, fileName, QString());
    throw EFOpenError(EFOpenError::foRead, fileName, why);
  }
  qsizetype start = 0;
  const TListCoding coding = ListCoding(bytes, start);
  [[maybe_unused]] const bool eightBit = coding == TListCoding::EightBit;

  // Each line is judged where it lies in the text, and only the lines that
  // stay become entries: a file of millions of empty or short lines then
  // costs neither a string for each nor a list of them all. A line longer
  // than the longest path the system allows names no file and is not split
  // into fields, which for a huge line of commas would take long and much
  // memory; one longer than a slice of text is not even decoded.
  constexpr qsizetype kMaxPathLength = 32767;
  TKnownExtensions known;
  QStringList entries;
  QStringDecoder decoder = Decoder(coding);
  for (qsizetype from = start; from < bytes.size();) {
    qsizetype to = std::min(bytes.size(), from + kTextSlice);
    if (to < bytes.size()) to = AfterLastBreak(bytes, from, to, coding);
    if (to == from) {
      from = AfterNextBreak(bytes, from, coding);
      continue;
    }
    const QString text = decoder(QByteArrayView(bytes).sliced(from, to - from));
    from = to;
    const QStringView all(text);
    qsizetype p = 0;
    while (p < all.size()) {
      const qsizetype lineStart = p;
      while (p < all.size() && all[p] != u'\r' && all[p] != u'\n') ++p;
      const QStringView line = all.mid(lineStart, p - lineStart);
      if (p < all.size() && all[p] == u'\r') ++p;
      if (p < all.size() && all[p] == u'\n') ++p;
      if (line.isEmpty() || line.size() > kMaxPathLength) continue;
      // Without a double quote before a NUL, which ends the text, the line is
      // the file name itself.
      qsizetype end = 0;
      bool hasQuote = false;
      for (; end < line.size() && line[end] != QChar(0); ++end)
        if (line[end] == u'"') hasQuote = true;
      QStringView name = line.left(end);
      QString entry, quoted;
      if (hasQuote) {
        entry = line.toString();
        quoted = GetListField(entry, 0);
        name = quoted;
      }
      if (!known.Known(name)) continue;
      if (entries.size() == kMaxSlideListEntries)
        throw EFOpenError(EFOpenError::foTooManyEntries, fileName, QString());
      if (!hasQuote) entry = line.toString();
#ifdef Q_OS_UNIX
      if (eightBit) entry = WithNameOnDisk(entry, name, hasQuote);
#endif
      entries.append(std::move(entry));
    }
  }
  return entries;
}

// ---------------------------------------------------------------- loading a list

// Every new list is read on a worker: the window goes on with the list it has,
// and the show changes when the new one is in.

// The list before goes on a worker: freeing hundreds of thousands of entries
// would hold up the window.
void TakePictureList(QStringList lines) { FreeInBackground(std::exchange(PictureList, std::move(lines))); }

void FreeInBackground(QStringList entries) {
  if (entries.isEmpty()) return;
  RunInBackground<bool>(
      nullptr, [entries = std::move(entries)]() mutable {
        entries = QStringList();
        return true;
      },
      {});
}

void TFormMain::ReadList(TListReader read, std::function<void(TListRead)> take) {
  struct TProgress {
    qsizetype count;
    QString folder;
    TStopFlag stop;  // set once another list or folder has been opened
  };
  const auto progress = PostBack<TProgress>(this, [this](TProgress p) {
    if (!*p.stop)
      setWindowTitle(ApplicationTitle + QStringLiteral("[Files: ") + QString::number(p.count) +
                     QStringLiteral("] ") + DisplayFileName(p.folder));
  });
  // A list or folder opened before is no longer read, nor taken.
  fListRead.Run<TListRead>(
      this,
      [read = std::move(read), progress](const TStopFlag& stop) {
        return read(TReadControl{stop.get(), [&](qsizetype count, const QString& folder) {
                                   progress(TProgress{count, folder, stop});
                                 }});
      },
      [take = std::move(take)](TListRead result) { RunGuarded([&] { take(std::move(result)); }); });
}

void TFormMain::ScanInBackground(const QString& folder, int32_t sortFiles, const QString& find,
                                 std::function<void(TListRead)> take) {
  const TScanOptions options{file_mask, IncludeSubfolders};
  // A mask that cannot be read is reported here, where the command that
  // asked for the scan reports what fails: a worker has no one to tell.
  (void)TFileMask(options.Mask);
  ReadList(
      [folder, options, sortFiles, find](const TReadControl& control) {
        TListRead read;
        ScanFolder(folder, read.lines, options, control);
        if (control.Stop->load()) return read;
        SortPictureList(read.lines, sortFiles);
        if (!find.isEmpty()) read.first = IndexOfEntry(read.lines, find);
        return read;
      },
      std::move(take));
}

bool TFormMain::LoadCommandLinePath() {
  const QString path = CommandLinePath(ParamList);
  if (path.isEmpty()) return false;
  Timer1->stop();
  PictureList.clear();
  OpenedPath = path;
  const TFileStatus st = GetFileStatus(OpenedPath);
  // A path that is not there counts as a folder, which then scans empty.
  if (!st.Exists || st.IsDir)
    CommandLineFolder = OpenedPath + PathDelim();
  else
    CommandLineFolder = ExtractFilePath(OpenedPath);
  // In the order of the scan: a show from the command line is not sorted.
  constexpr int32_t kScanOrder = -1;
  ScanInBackground(CommandLineFolder, kScanOrder, OpenedPath, [this](TListRead read) {
    TakePictureList(std::move(read.lines));
    ListSource = CommandLineFolder;
    StartLoadedShow(read.first, false);
    UpdateSlideShowState();
  });
  return true;
}

void TFormMain::LoadLastFolder() {
  if (!AutoOpenFolder || LastFolder.isEmpty() || !GetFileStatus(LastFolder).IsDir) return;
  const QString shownLast = GetFileStatus(AutoFolder).Exists ? AutoFolder : QString();
  ScanInBackground(LastFolder, SortFiles, shownLast, [folder = LastFolder, this](TListRead read) {
    TakePictureList(std::move(read.lines));
    ListSource = folder;
    StartLoadedShow(read.first, Random);
  });
}

namespace {

// What the box says of a slide list that cannot be read, in the interface's language.
QString SlideListFailure(TFormMain& form, const EFOpenError& e) {
  const QString file = QDir::toNativeSeparators(e.FileName);
  if (e.Failure == EFOpenError::foOpen)
    return FillIn(form.TranslateMessage(QStringLiteral("Cannot open file \"%1\".")), file) + u' ' + e.Why;
  const QString why =
      e.Failure == EFOpenError::foTooLarge ? form.TranslateMessage(QStringLiteral("The file is larger than 256 MB."))
      : e.Failure == EFOpenError::foTooManyEntries
          ? form.TranslateMessage(QStringLiteral("The list holds more than 1,000,000 pictures."))
          : e.Why;
  return FillIn(form.TranslateMessage(QStringLiteral("Cannot read file \"%1\".")), file) + u' ' + why;
}

}  // namespace

void TFormMain::ButtonOpenClick() {
  const bool timerWasOn = Timer1->isActive();
  Timer1->stop();
  PendingRotation.clear();
  if (GetTransitionRunning()) AbortTransition();

  std::unique_ptr<TFormBrowseFolder> dialog(new TFormBrowseFolder(this));
  ApplyLanguage(dialog.get());
  if (dialog->exec() != QDialog::Accepted) {
    if (timerWasOn) Timer1->start();
    return;
  }
  const QString path = dialog->ChosenPath();
  const QString mask = dialog->FilterComboBox1->Mask();
  const bool listFile = dialog->SlideListChosen() && IsSlideListFile(path);
  dialog.reset();

  if (listFile) {
    // A list that cannot be read leaves the show as it was.
    ReadList(
        [path](const TReadControl&) {
          TListRead read;
          try {
            read.lines = ReadSlideListFile(path);
          } catch (const EFOpenError& e) {
            read.failure = e;
          } catch (const std::exception& e) {
            read.error = QString::fromStdString(e.what());
          }
          return read;
        },
        [this, timerWasOn, path, mask](TListRead read) {
          if (read.failure) read.error = SlideListFailure(*this, *read.failure);
          if (!read.error.isEmpty()) {
            if (timerWasOn) Timer1->start();
            ShowMessage(read.error);
            return;
          }
          TakePictureList(std::move(read.lines));
          OpenedPath = path;
          ListSource = path;
          file_mask = mask;
          StartLoadedShow(0, Random);
        });
    return;
  }
  // The mask is the setting the dialog chose, as the folder is: kept even
  // when the window closes before the scan is in.
  file_mask = mask;
  ScanInBackground(path, SortFiles, QString(), [this, path](TListRead read) {
    TakePictureList(std::move(read.lines));
    OpenedPath = path;
    ListSource = path;
    StartLoadedShow(0, Random);
  });
}

}  // namespace lnv
