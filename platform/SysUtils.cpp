#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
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

bool OpenRegularFile(QFile& file, const QString& fileName, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  const QString notAFile = QStringLiteral("not a regular file");
#ifdef Q_OS_UNIX
  // The type is asked before the open, and again of what was opened, so that a
  // FIFO put in the file's place in between is not waited on either.
  const QByteArray path = QFile::encodeName(fileName);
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
