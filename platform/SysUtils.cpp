#include "platform/SysUtils.h"

#include <QDir>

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

QString ExtractFileExt(const QString& path) {
  for (qsizetype i = path.size() - 1; i >= 0; --i) {
    if (IsSeparator(path[i])) break;
    if (path[i] == u'.') return path.mid(i);
  }
  return QString();
}

}  // namespace lnv
