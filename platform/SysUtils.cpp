#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lnv {

namespace {
bool IsSeparator(QChar c) {
#ifdef Q_OS_WIN
  return c == u'\\' || c == u'/' || c == u':';
#else
  return c == u'/';
#endif
}
}  // namespace

QString PathDelim() { return QString(QDir::separator()); }

int32_t StrToIntDef(const QString& text, int32_t def) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == u' ') ++i;
  bool neg = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    neg = text[i] == u'-';
    ++i;
  }
  int base = 10;
  if (i < n && text[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i >= n) return def;
  uint64_t v = 0;
  for (; i < n; ++i) {
    const char16_t c = text[i].unicode();
    int d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return def;
    v = v * uint64_t(base) + uint64_t(d);
    if (v > 0xFFFFFFFFull) return def;
  }
  if (base == 10) {
    if (v > (neg ? 2147483648ull : 2147483647ull)) return def;
    return neg ? int32_t(-int64_t(v)) : int32_t(v);
  }
  // Hexadecimal takes the full 32 bits: "$FFFFFFFF" is -1.
  const uint32_t u = neg ? uint32_t(0u - uint32_t(v)) : uint32_t(v);
  return int32_t(u);
}

QString AsciiUpperCase(const QString& text) {
  QString r = text;
  for (QChar& c : r)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return r;
}

QString AsciiLowerCase(const QString& text) {
  QString r = text;
  for (QChar& c : r)
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
  return r;
}

QString ExtractFilePath(const QString& path) {
  for (qsizetype i = path.size() - 1; i >= 0; --i)
    if (IsSeparator(path[i])) return path.left(i + 1);
  return QString();
}

QString ExtractFileExt(const QString& path) { return ExtractFileExtView(path).toString(); }

QStringView ExtractFileExtView(QStringView path) {
  for (qsizetype i = path.size() - 1; i >= 0; --i) {
    if (IsSeparator(path[i])) break;
    if (path[i] == u'.') return path.mid(i);
  }
  return {};
}

QStringList SplitTextLines(const QString& text) {
  QStringList lines;
  const QChar* const begin = text.constData();
  const QChar* const end = begin + text.size();
  const QChar* p = begin;
  while (p < end) {
    const QChar* const start = p;
    while (p < end && *p != u'\r' && *p != u'\n') ++p;
    lines.append(QString(start, p - start));
    if (p < end && *p == u'\r') ++p;
    if (p < end && *p == u'\n') ++p;
  }
  return lines;
}

namespace {

// The stand-ins of bytes that are not UTF-8: a low surrogate with no high one before it.
constexpr char16_t kEscapeFirst = 0xDC80, kEscapeLast = 0xDCFF;

bool IsEscape(QStringView s, qsizetype i) {
  const char16_t c = s[i].unicode();
  return c >= kEscapeFirst && c <= kEscapeLast && (i == 0 || !s[i - 1].isHighSurrogate());
}

// The length of the well-formed UTF-8 sequence at p (at most n bytes), 0 when
// there is none: no overlong forms, no surrogates, nothing above U+10FFFF.
int Utf8SequenceLength(const unsigned char* p, qsizetype n) {
  const unsigned char b = p[0];
  if (b < 0x80) return 1;
  auto cont = [&](qsizetype i) { return i < n && (p[i] & 0xC0) == 0x80; };
  if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (b == 0xE0 && p[1] < 0xA0) return 0;   // overlong
    if (b == 0xED && p[1] >= 0xA0) return 0;  // a surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (b == 0xF0 && p[1] < 0x90) return 0;   // overlong
    if (b == 0xF4 && p[1] >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

#ifdef Q_OS_UNIX
// Appends well-formed UTF-8. QString::fromUtf8 drops a byte-order mark that begins its
// input; in a name it is a character like any other.
void AppendUtf8(QString& out, const char* s, qsizetype n) {
  while (n >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0) {
    out += QChar(0xFEFF);
    s += 3;
    n -= 3;
  }
  out += QString::fromUtf8(s, n);
}
#endif

QString DecodeFileName(const QByteArray& name) {
#ifdef Q_OS_UNIX
  const auto* p = reinterpret_cast<const unsigned char*>(name.constData());
  const qsizetype n = name.size();
  QString text;
  qsizetype i = 0;
  for (;;) {
    const qsizetype start = i;
    int len;
    while (i < n && (len = Utf8SequenceLength(p + i, n - i)) > 0) i += len;
    AppendUtf8(text, name.constData() + start, i - start);
    if (i == n) return text;
    text += QChar(char16_t(0xDC00 + p[i++]));
  }
#else
  return QFile::decodeName(name);
#endif
}

QByteArray EncodeFileName(const QString& name) {
#ifdef Q_OS_UNIX
  const QStringView s(name);
  qsizetype first = 0;
  while (first < s.size() && !IsEscape(s, first)) ++first;
  if (first == s.size()) return s.toUtf8();
  QByteArray out = s.left(first).toUtf8();
  qsizetype i = first;
  while (i < s.size()) {
    if (IsEscape(s, i)) {
      out += char(s[i++].unicode() - 0xDC00);
      continue;
    }
    const qsizetype start = i;
    while (i < s.size() && !IsEscape(s, i)) ++i;
    out += s.mid(start, i - start).toUtf8();
  }
  return out;
#else
  return QFile::encodeName(name);
#endif
}

QString DisplayFileName(const QString& name) {
  QString shown = name;
  for (qsizetype i = 0; i < shown.size(); ++i)
    if (IsEscape(name, i)) shown[i] = QChar::ReplacementCharacter;
  return shown;
}

QStringList CommandLineArguments(int argc, char** argv) {
#ifdef Q_OS_UNIX
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(DecodeFileName(QByteArray(argv[i])));
  return args;
#else
  // Windows hands the program its command line as text.
  Q_UNUSED(argc);
  Q_UNUSED(argv);
  return QCoreApplication::arguments().mid(1);
#endif
}

TFileStatus GetFileStatus(const QString& path) {
  TFileStatus r;
  if (path.isEmpty()) return r;
#ifdef Q_OS_UNIX
  struct stat st;
  if (::stat(EncodeFileName(path).constData(), &st) != 0) return r;
  r.Exists = true;
  r.IsDir = S_ISDIR(st.st_mode);
  r.IsFile = S_ISREG(st.st_mode);
  r.ModifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
#else
  const QFileInfo fi(path);
  if (!fi.exists()) return r;
  r.Exists = true;
  r.IsDir = fi.isDir();
  r.IsFile = fi.isFile();
  r.ModifiedNs = fi.lastModified().toMSecsSinceEpoch() * 1'000'000;
#endif
  return r;
}

QString CanonicalPath(const QString& path) {
#ifdef Q_OS_UNIX
  char* real = ::realpath(EncodeFileName(path).constData(), nullptr);
  if (!real) return QString();
  const QString result = DecodeFileName(QByteArray::fromRawData(real, qsizetype(std::strlen(real))));
  std::free(real);
  return result;
#else
  return QFileInfo(path).canonicalFilePath();
#endif
}

bool RemoveFile(const QString& path, QString* error) {
#ifdef Q_OS_UNIX
  if (::unlink(EncodeFileName(path).constData()) == 0) return true;
  if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
  return false;
#else
  QFile file(path);
  if (file.remove()) return true;
  if (error) *error = file.errorString();
  return false;
#endif
}

std::vector<TFolderEntry> ListFolder(const QString& folder) {
  std::vector<TFolderEntry> entries;
#ifdef Q_OS_UNIX
  QByteArray path = EncodeFileName(folder.isEmpty() ? QStringLiteral(".") : folder);
  if (!path.endsWith('/')) path += '/';
  DIR* dir = ::opendir(path.constData());
  if (!dir) return entries;
  while (const dirent* e = ::readdir(dir)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    bool isDir = e->d_type == DT_DIR;
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      struct stat st;
      // A link that leads nowhere (or an entry gone since) is neither.
      if (::stat((path + n).constData(), &st) != 0) continue;
      isDir = S_ISDIR(st.st_mode);
      if (!isDir && !S_ISREG(st.st_mode)) continue;
    } else if (e->d_type != DT_DIR && e->d_type != DT_REG) {
      continue;
    }
    entries.push_back({DecodeFileName(QByteArray::fromRawData(n, qsizetype(std::strlen(n)))), isDir});
  }
  ::closedir(dir);
#else
  QDirIterator it(folder.isEmpty() ? QStringLiteral(".") : folder,
                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    if (!info.isDir() && !info.isFile()) continue;
    entries.push_back({it.fileName(), info.isDir()});
  }
#endif
  return entries;
}

bool OpenRegularFile(QFile& file, const QString& fileName, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  const QString notAFile = QStringLiteral("not a regular file");
#ifdef Q_OS_UNIX
  // The type is asked before the open, and again of what was opened, so that a
  // FIFO put in the file's place in between is not waited on either.
  const QByteArray path = EncodeFileName(fileName);
  struct stat st;
  if (path.isEmpty()) return fail(QString::fromLocal8Bit(std::strerror(ENOENT)));
  if (::stat(path.constData(), &st) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) return fail(notAFile);
  const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(notAFile);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return fail(file.errorString());
  }
  return true;
#else
  if (!QFileInfo(fileName).isFile()) return fail(notAFile);
  file.setFileName(fileName);
  if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
  return true;
#endif
}

bool FlushWritten(QIODevice& device) {
  // A buffered write that fails only when it is flushed (a full disk) leaves no mark on
  // the save file's own error, and its commit would put an empty or cut file in place.
  auto* file = qobject_cast<QFileDevice*>(&device);
  return !file || (file->flush() && file->error() == QFileDevice::NoError);
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && FlushWritten(file) && file.commit())
    return true;
  if (error) *error = file.errorString();
  file.cancelWriting();
  return false;
}

bool ReadAtMost(QIODevice& device, qint64 limit, QByteArray& bytes, QString* error) {
  auto fail = [&](const QString& why) {
    bytes.clear();
    if (error) *error = why;
    return false;
  };
  const QString tooLarge = QStringLiteral("file too large");
  const qint64 reported = device.size();
  if (reported > limit) return fail(tooLarge);
  // The reported size only sizes the buffer: a file that grows while it is
  // read, or one that reports no size, stops at one byte past the limit.
  bytes.clear();
  bytes.reserve(qsizetype(std::max<qint64>(reported, 0) + 1));
  constexpr qint64 kChunk = qint64(1) << 20;
  for (;;) {
    const qint64 room = limit + 1 - qint64(bytes.size());
    if (room <= 0) return fail(tooLarge);
    // Into the room already there first, so that a file of the size it reports
    // is read in one go and never copied to a larger buffer.
    const qint64 spare = qint64(bytes.capacity()) - qint64(bytes.size());
    const qint64 want = std::min(room, spare > 0 ? spare : kChunk);
    const qsizetype at = bytes.size();
    bytes.resize(at + qsizetype(want));
    const qint64 got = device.read(bytes.data() + at, want);
    if (got < 0) return fail(device.errorString());
    bytes.resize(at + qsizetype(got));
    if (got == 0) break;
  }
  return true;
}

void GiveLargeBlocksBack() {
#ifdef __GLIBC__
  // A fixed threshold also ends glibc's habit of raising it to the size of
  // each large block freed, which keeps the next pictures on the heap.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace lnv
