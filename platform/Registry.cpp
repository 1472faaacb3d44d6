#include "platform/Registry.h"

#include "platform/SysUtils.h"

#include <QIODevice>
#include <QMap>
#include <QStringList>

namespace lnv {

namespace {

const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");

// UTF-16 code units as they are, an unpaired surrogate included: the store
// gives back what it was given, and a file that holds one still reads whole.
QString Utf16Units(const QByteArray& bytes, qsizetype from, bool bigEndian) {
  QString s;
  s.reserve((bytes.size() - from) / 2);
  for (qsizetype i = from; i + 1 < bytes.size(); i += 2) {
    const auto lo = uint8_t(bytes[bigEndian ? i + 1 : i]), hi = uint8_t(bytes[bigEndian ? i : i + 1]);
    s += QChar(char16_t(lo | hi << 8));
  }
  return s;
}

QByteArray Utf16LeBytes(const QString& s) {
  QByteArray bytes;
  bytes.reserve(s.size() * 2);
  for (QChar c : s) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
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

// Reads a quoted text starting at s[i] == '"'; on success i stands after the
// closing quote.
bool ReadQuoted(const QString& s, qsizetype& i, QString& out) {
  if (i >= s.size() || s[i] != u'"') return false;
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

bool ReadHexBytes(const QString& text, QByteArray& out) {
  out.clear();
  const QStringList parts = text.split(u',', Qt::SkipEmptyParts);
  for (const QString& p : parts) {
    bool ok = false;
    const QString t = p.trimmed();
    if (t.isEmpty()) continue;
    const uint v = t.toUInt(&ok, 16);
    if (!ok || v > 0xFF || t.size() > 2) return false;
    out.append(char(v));
  }
  return true;
}

bool ParseValue(const QString& text, QVariant& value) {
  const QString t = text.trimmed();
  if (t.startsWith(u'"')) {
    qsizetype i = 0;
    QString s;
    if (!ReadQuoted(t, i, s) || !t.mid(i).trimmed().isEmpty()) return false;
    value = s;
    return true;
  }
  if (t.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
    const QString digits = t.mid(6).trimmed();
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
    const QString kind = t.left(colon);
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

QString Escape(const QString& s) {
  QString r;
  r.reserve(s.size() + 2);
  for (QChar c : s) {
    if (c == u'\\' || c == u'"') r += u'\\';
    r += c;
  }
  return r;
}

bool HasControlChars(const QString& s) {
  for (QChar c : s)
    if (c.unicode() < 32) return true;
  return false;
}

// hex lists wrapped the way the registry editor wraps them.
QString HexList(const QString& prefix, const QByteArray& bytes) {
  QString out = prefix;
  qsizetype col = out.size();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const QString b = QStringLiteral("%1").arg(uint(uint8_t(bytes[i])), 2, 16, QLatin1Char('0'));
    out += b;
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
  return out;
}

QString FormatValue(const QString& name, const QVariant& v) {
  const QString lead = u'"' + Escape(name) + QStringLiteral("\"=");
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
      return lead + QStringLiteral("dword:%1").arg(uint32_t(v.toLongLong()), 8, 16, QLatin1Char('0'));
    case QMetaType::QByteArray:
      return HexList(lead + QStringLiteral("hex:"), v.toByteArray());
    default:
      break;
  }
  if (v.userType() == qMetaTypeId<TRegRawValue>()) {
    const TRegRawValue raw = v.value<TRegRawValue>();
    const QString kind = raw.Type == 3 ? QStringLiteral("hex:") : QStringLiteral("hex(%1):").arg(raw.Type, 0, 16);
    return HexList(lead + kind, raw.Data);
  }
  const QString s = v.toString();
  // Line breaks would end the line, and an unpaired surrogate has no place in
  // UTF-16 text: such a string goes as its code units, which read back exactly.
  if (HasControlChars(s) || HasUnpairedSurrogate(s)) {
    QByteArray bytes = Utf16LeBytes(s);
    bytes.append('\0').append('\0');
    return HexList(lead + QStringLiteral("hex(1):"), bytes);
  }
  return lead + u'"' + Escape(s) + u'"';
}

QByteArray Encode(const QString& text) {
  return QByteArray("\xFF\xFE", 2) + Utf16LeBytes(text);
}

}  // namespace

bool ReadRegistryText(QIODevice& device, QSettings::SettingsMap& map) {
  const QString text = DecodeFile(device.readAll());
  const QStringList lines = SplitTextLines(text);
  QString section;  // "/"-separated key path; empty while no usable header
  for (qsizetype li = 0; li < lines.size(); ++li) {
    QString line = lines[li];
    // A value may go on over lines that end in a backslash.
    while (line.endsWith(u'\\') && li + 1 < lines.size() && line.contains(QLatin1String("=hex"), Qt::CaseInsensitive)) {
      line.chop(1);
      line += lines[++li].trimmed();
    }
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';')) continue;
    if (t.startsWith(u'[')) {
      section.clear();
      if (!t.endsWith(u']')) continue;
      const QString path = t.mid(1, t.size() - 2).trimmed();
      if (path.isEmpty() || path.startsWith(u'-') || path.contains(u'/')) continue;
      QStringList parts = path.split(u'\\', Qt::SkipEmptyParts);
      section = parts.join(u'/');
      continue;
    }
    if (section.isEmpty() || !t.startsWith(u'"')) continue;  // the header, "@" and stray lines
    qsizetype i = 0;
    QString name;
    if (!ReadQuoted(t, i, name)) continue;
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\')) continue;
    const QString rest = t.mid(i).trimmed();
    if (!rest.startsWith(u'=')) continue;
    QVariant value;
    if (!ParseValue(rest.mid(1), value)) continue;
    map.insert(section + u'/' + name, value);
  }
  return true;
}

bool WriteRegistryText(QIODevice& device, const QSettings::SettingsMap& map) {
  QMap<QString, QStringList> sections;
  QStringList order;
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    const qsizetype slash = it.key().lastIndexOf(u'/');
    if (slash <= 0) continue;
    QString section = it.key().left(slash);
    section.replace(u'/', u'\\');
    sections[section].append(FormatValue(it.key().mid(slash + 1), it.value()));
  }
  QString text = kHeader + QStringLiteral("\r\n");
  for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
    text += QStringLiteral("\r\n[") + it.key() + QStringLiteral("]\r\n");
    for (const QString& l : it.value()) text += l + QStringLiteral("\r\n");
  }
  const QByteArray bytes = Encode(text);
  return device.write(bytes) == bytes.size();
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
