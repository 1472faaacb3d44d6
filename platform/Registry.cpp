#include "platform/Registry.h"

#include "platform/SysUtils.h"

#include <QIODevice>
#include <QMap>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace lnv {

namespace {

const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");

// UTF-16 code units as they are, an unpaired surrogate included: the store
// gives back what it was given, and a file that holds one still reads whole.
QString Utf16Units(const QByteArray& bytes, qsizetype from, bool bigEndian) {
  const qsizetype n = std::max<qsizetype>(0, (bytes.size() - from) / 2);
  QString s(n, Qt::Uninitialized);
  if (n > 0) std::memcpy(s.data(), bytes.constData() + from, size_t(n) * 2);
  if (bigEndian != (Q_BYTE_ORDER == Q_BIG_ENDIAN))
    for (QChar& c : s) c = QChar(char16_t(qbswap(quint16(c.unicode()))));
  return s;
}

QByteArray Utf16LeBytes(QStringView s) {
  QByteArray bytes(s.size() * 2, Qt::Uninitialized);
  if (!s.isEmpty()) std::memcpy(bytes.data(), s.utf16(), size_t(s.size()) * 2);
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
#endif
  return bytes;
}

bool HasUnpairedSurrogate(const QString& s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ++i;
    else if (s[i].isSurrogate()) return true;
  }
  return false;
}

QString DecodeFile(const QByteArray& bytes) {
  if (bytes.startsWith("\xFF\xFE")) return Utf16Units(bytes, 2, false);
  if (bytes.startsWith("\xFE\xFF")) return Utf16Units(bytes, 2, true);
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  return QString::fromUtf8(bytes);
}

// The closing quote of the quoted text at s[i] when the text holds no backslash, as most
// do, and is taken whole; -1 otherwise.
qsizetype PlainClose(QStringView s, qsizetype i) {
  const qsizetype close = s.indexOf(u'"', i + 1);
  return close >= 0 && s.mid(i + 1, close - i - 1).indexOf(u'\\') < 0 ? close : -1;
}

bool ReadQuoted(QStringView s, qsizetype& i, QString& out) {
  if (i >= s.size() || s[i] != u'"') return false;
  if (const qsizetype close = PlainClose(s, i); close >= 0) {
    out = s.mid(i + 1, close - i - 1).toString();
    i = close + 1;
    return true;
  }
  out.clear();
  for (++i; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == u'\\') {
      if (++i >= s.size()) return false;
      out += s[i];
    } else if (c == u'"') {
      ++i;
      return true;
    } else {
      out += c;
    }
  }
  return false;
}

// Reads a quoted text starting at s[i] == '"'; on success i stands after the
// closing quote. The text is a view into s when it holds no backslash (most
// do), else it is built in buffer.
bool ReadQuoted(QStringView s, qsizetype& i, QStringView& text, QString& buffer) {
  if (i >= s.size() || s[i] != u'"') return false;
  if (const qsizetype close = PlainClose(s, i); close >= 0) {
    text = s.mid(i + 1, close - i - 1);
    i = close + 1;
    return true;
  }
  if (!ReadQuoted(s, i, buffer)) return false;
  text = buffer;
  return true;
}

bool ReadHexBytes(QStringView text, QByteArray& out) {
  out.clear();
  const QList<QStringView> parts = text.split(u',', Qt::SkipEmptyParts);
  for (QStringView p : parts) {
    bool ok = false;
    const QStringView t = p.trimmed();
    if (t.isEmpty()) continue;
    const uint v = t.toUInt(&ok, 16);
    if (!ok || v > 0xFF || t.size() > 2) return false;
    out.append(char(v));
  }
  return true;
}

bool ParseValue(QStringView text, QVariant& value) {
  const QStringView t = text.trimmed();
  if (t.startsWith(u'"')) {
    qsizetype i = 0;
    QString s;
    if (!ReadQuoted(t, i, s) || !t.mid(i).trimmed().isEmpty()) return false;
    value = s;
    return true;
  }
  if (t.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
    const QStringView digits = t.mid(6).trimmed();
    bool ok = false;
    const uint v = digits.toUInt(&ok, 16);
    if (!ok || digits.isEmpty() || digits.size() > 8) return false;
    value = int(int32_t(uint32_t(v)));
    return true;
  }
  if (t.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
    int type = 3;
    qsizetype colon = t.indexOf(u':');
    if (colon < 0) return false;
    const QStringView kind = t.left(colon);
    if (kind.size() > 3) {
      if (!kind.endsWith(u')') || kind[3] != u'(') return false;
      bool ok = false;
      type = kind.mid(4, kind.size() - 5).toInt(&ok, 16);
      if (!ok) return false;
    }
    QByteArray bytes;
    if (!ReadHexBytes(t.mid(colon + 1), bytes)) return false;
    if (type == 1) {
      // A string that the plain quoted form cannot carry (line breaks).
      if (bytes.size() % 2) return false;
      QString s = Utf16Units(bytes, 0, false);
      while (s.endsWith(QChar(0))) s.chop(1);
      value = s;
    } else if (type == 4 && bytes.size() == 4) {
      const uint32_t v = uint8_t(bytes[0]) | uint32_t(uint8_t(bytes[1])) << 8 |
                         uint32_t(uint8_t(bytes[2])) << 16 | uint32_t(uint8_t(bytes[3])) << 24;
      value = int(int32_t(v));
    } else {
      value = QVariant::fromValue(TRegRawValue{type, bytes});
    }
    return true;
  }
  return false;
}

// Appends s with a backslash before each backslash and double quote.
void AppendEscaped(QString& out, QStringView s) {
  if (s.indexOf(u'\\') < 0 && s.indexOf(u'"') < 0) {
    out += s;
    return;
  }
  for (QChar c : s) {
    if (c == u'\\' || c == u'"') out += u'\\';
    out += c;
  }
}

bool HasControlChars(const QString& s) {
  for (QChar c : s)
    if (c.unicode() < 32) return true;
  return false;
}

// Appends a hex list, wrapped the way the registry editor wraps it; the line began at
// lineStart in out.
void AppendHexList(QString& out, qsizetype lineStart, const QString& kind, const QByteArray& bytes) {
  out += kind;
  qsizetype col = out.size() - lineStart;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    out += QStringLiteral("%1").arg(uint(uint8_t(bytes[i])), 2, 16, QLatin1Char('0'));
    col += 2;
    if (i + 1 < bytes.size()) {
      out += u',';
      ++col;
      if (col > 76) {
        out += QStringLiteral("\\\r\n  ");
        col = 2;
      }
    }
  }
}

// Appends the line of one value, without its line break.
void AppendValue(QString& out, QStringView name, const QVariant& v) {
  const qsizetype lineStart = out.size();
  out += u'"';
  AppendEscaped(out, name);
  out += QStringLiteral("\"=");
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool: {
      out += QStringLiteral("dword:00000000");
      uint32_t n = uint32_t(v.toLongLong());
      for (qsizetype i = out.size() - 1; n != 0; --i, n >>= 4) out[i] = QLatin1Char("0123456789abcdef"[n & 15]);
      return;
    }
    case QMetaType::QByteArray:
      AppendHexList(out, lineStart, QStringLiteral("hex:"), v.toByteArray());
      return;
    default:
      break;
  }
  if (v.userType() == qMetaTypeId<TRegRawValue>()) {
    const TRegRawValue raw = v.value<TRegRawValue>();
    const QString kind = raw.Type == 3 ? QStringLiteral("hex:") : QStringLiteral("hex(%1):").arg(raw.Type, 0, 16);
    AppendHexList(out, lineStart, kind, raw.Data);
    return;
  }
  const QString s = v.toString();
  // Line breaks would end the line, and an unpaired surrogate has no place in
  // UTF-16 text: such a string goes as its code units, which read back exactly.
  if (HasControlChars(s) || HasUnpairedSurrogate(s)) {
    QByteArray bytes = Utf16LeBytes(s);
    bytes.append('\0').append('\0');
    AppendHexList(out, lineStart, QStringLiteral("hex(1):"), bytes);
    return;
  }
  out += u'"';
  AppendEscaped(out, s);
  out += u'"';
}

QByteArray Encode(QStringView text) {
  QByteArray bytes(2 + text.size() * 2, Qt::Uninitialized);
  bytes[0] = '\xFF';
  bytes[1] = '\xFE';
  if (!text.isEmpty()) std::memcpy(bytes.data() + 2, text.utf16(), size_t(text.size()) * 2);
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
  for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
#endif
  return bytes;
}

}  // namespace

bool ReadRegistryText(QIODevice& device, QSettings::SettingsMap& map) {
  const QString text = DecodeFile(device.readAll());
  const QStringView all(text);
  QString prefix;  // "/"-separated key path and "/"; empty while no usable header
  QString joined, buffer;
  qsizetype p = 0;
  auto nextLine = [&]() {
    const qsizetype start = p;
    while (p < all.size() && all[p] != u'\r' && all[p] != u'\n') ++p;
    const QStringView line = all.mid(start, p - start);
    if (p < all.size() && all[p] == u'\r') ++p;
    if (p < all.size() && all[p] == u'\n') ++p;
    return line;
  };
  while (p < all.size()) {
    QStringView line = nextLine();
    // A value may go on over lines that end in a backslash.
    if (line.endsWith(u'\\') && p < all.size() && line.contains(QLatin1String("=hex"), Qt::CaseInsensitive)) {
      joined = line.toString();
      while (joined.endsWith(u'\\') && p < all.size()) {
        joined.chop(1);
        joined += nextLine().trimmed();
      }
      line = joined;
    }
    const QStringView t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';')) continue;
    if (t.startsWith(u'[')) {
      prefix.clear();
      if (!t.endsWith(u']')) continue;
      const QStringView path = t.mid(1, t.size() - 2).trimmed();
      if (path.isEmpty() || path.startsWith(u'-') || path.contains(u'/')) continue;
      QStringList parts;
      for (QStringView part : path.split(u'\\', Qt::SkipEmptyParts)) parts.append(part.toString());
      if (!parts.isEmpty()) prefix = parts.join(u'/') + u'/';
      continue;
    }
    if (prefix.isEmpty() || !t.startsWith(u'"')) continue;  // the header, "@" and stray lines
    qsizetype i = 0;
    QStringView name;
    if (!ReadQuoted(t, i, name, buffer)) continue;
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\')) continue;
    const QStringView rest = t.mid(i).trimmed();
    if (!rest.startsWith(u'=')) continue;
    QVariant value;
    if (!ParseValue(rest.mid(1), value)) continue;
    // A file that the program wrote lists its values in order, where the hint costs nothing.
    QString key;
    key.reserve(prefix.size() + name.size());
    key.append(prefix).append(name);
    map.insert(map.cend(), key, value);
  }
  return true;
}

bool WriteRegistryText(QIODevice& device, const QSettings::SettingsMap& map) {
  // The lines of each section in one text; the values of a section need not come in a
  // row, as those of its subsections sort among them.
  QMap<QString, QString> sections;
  QStringView last;  // the section of the value before, and its lines
  QString* lines = nullptr;
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    const QStringView key = it.key();
    const qsizetype slash = key.lastIndexOf(u'/');
    if (slash <= 0) continue;
    if (!lines || key.left(slash) != last) {
      last = key.left(slash);
      lines = &sections[last.toString().replace(u'/', u'\\')];
    }
    AppendValue(*lines, key.mid(slash + 1), it.value());
    *lines += QStringLiteral("\r\n");
  }
  qsizetype size = kHeader.size() + 2;
  for (auto it = sections.cbegin(); it != sections.cend(); ++it) size += it.key().size() + 5 + it.value().size();
  QString text;
  text.reserve(size);
  text += kHeader;
  text += QStringLiteral("\r\n");
  for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
    text += QStringLiteral("\r\n[");
    text += it.key();
    text += QStringLiteral("]\r\n");
    text += it.value();
  }
  const QByteArray bytes = Encode(text);
  // Only what has reached the disk may replace the file.
  return device.write(bytes) == bytes.size() && FlushWritten(device);
}

QByteArray RegistryTextOfEmptyKey(const QString& keyPath) {
  return Encode(kHeader + QStringLiteral("\r\n\r\n[") + keyPath + QStringLiteral("]\r\n"));
}

QSettings::Format RegistryFileFormat() {
  static const QSettings::Format format =
      QSettings::registerFormat(QStringLiteral("reg"), ReadRegistryText, WriteRegistryText, Qt::CaseInsensitive);
  return format;
}

}  // namespace lnv
