#include "lang/LngFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace lnv {

namespace {

bool IsBlank(QChar c) { return c.unicode() <= 32; }

bool SameText(const QString& a, const QString& b) { return LngKeyFold(a) == LngKeyFold(b); }

// TStringList-style splitting: a final line break does not start another line.
QStringList SplitLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text.at(i);
    if (c == u'\r' || c == u'\n') {
      lines.append(text.mid(start, i - start));
      if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < n) lines.append(text.mid(start));
  return lines;
}

bool LooksLikeUtf16LE(const QByteArray& bytes) {
  qsizetype oddZeros = 0, evenZeros = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes.at(i) != 0) continue;
    if (i & 1) ++oddZeros; else ++evenZeros;
  }
  return oddZeros > 0 && oddZeros > evenZeros;
}

}  // namespace

QString LngKeyFold(const QString& key) { return key.toUpper(); }

QString TrimBlanks(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && IsBlank(s.at(b))) ++b;
  while (e > b && IsBlank(s.at(e - 1))) --e;
  return s.mid(b, e - b);
}

void SplitBlanks(const QString& text, QString& prefix, QString& core, QString& suffix) {
  qsizetype b = 0, e = text.size();
  while (b < e && IsBlank(text.at(b))) ++b;
  if (b == e) {  // blank only: everything counts as the suffix
    prefix.clear();
    core.clear();
    suffix = text;
    return;
  }
  while (e > b && IsBlank(text.at(e - 1))) --e;
  prefix = text.left(b);
  core = text.mid(b, e - b);
  suffix = text.mid(e);
}

TLngText DecodeLngBytes(const QByteArray& bytes) {
  TLngText t;
  QString text;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  const bool bom16 = n >= 2 && p[0] == 0xFF && p[1] == 0xFE;
  if (bom16 || LooksLikeUtf16LE(bytes)) {
    t.Encoding = TLngEncoding::Utf16LE;
    t.Bom = bom16;
    const qsizetype start = bom16 ? 2 : 0;
    if ((n - start) % 2 != 0) t.Lossless = false;  // a stray last byte cannot be written back
    text.reserve((n - start) / 2);
    for (qsizetype i = start; i + 1 < n; i += 2) {
      const char16_t unit = char16_t(p[i] | (p[i + 1] << 8));
      if (unit == 0) {
        t.Lossless = false;  // a NUL ends the text; whatever follows it would be lost
        break;
      }
      text.append(QChar(unit));
    }
  } else {
    t.Lossless = false;  // never written back in another encoding
    const bool bom8 = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
    QByteArray body = bom8 ? bytes.mid(3) : bytes;
    const qsizetype nul = body.indexOf('\0');
    if (nul >= 0) body.truncate(nul);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(body);
    if (bom8 || !utf8.hasError()) {
      t.Encoding = TLngEncoding::Utf8;
      t.Bom = bom8;
      text = decoded;
    } else {
      t.Encoding = TLngEncoding::Ansi;
      text = QString::fromLatin1(body);
    }
  }
  t.Lines = SplitLines(text);
  return t;
}

QByteArray EncodeLngLines(const QStringList& lines, bool bom) {
  QByteArray out;
  if (bom) out.append("\xFF\xFE", 2);
  auto put = [&out](char16_t u) {
    out.append(char(u & 0xFF));
    out.append(char(u >> 8));
  };
  for (const QString& line : lines) {
    for (QChar c : line) put(c.unicode());
    put(u'\r');
    put(u'\n');
  }
  return out;
}

bool TLngIniFile::LoadFromFile(const QString& path) {
  fSections.clear();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) return false;
  SetLines(DecodeLngBytes(bytes).Lines);
  return true;
}

void TLngIniFile::SetLines(const QStringList& lines) {
  fSections.clear();
  TSection* current = nullptr;
  for (const QString& raw : lines) {
    const QString line = TrimBlanks(raw);
    if (line.isEmpty() || line.startsWith(u';')) continue;
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      fSections.append(TSection{TrimBlanks(line.mid(1, line.size() - 2)), {}});
      current = &fSections.last();
      continue;
    }
    if (!current) continue;  // text before the first section header
    TEntry e;
    const qsizetype eq = line.indexOf(u'=');
    if (eq >= 0) {
      e.Key = TrimBlanks(line.left(eq));
      e.Value = TrimBlanks(line.mid(eq + 1));
    } else {
      e.HasValue = false;
      e.Raw = line;
    }
    current->Entries.append(e);
  }
}

const TLngIniFile::TSection* TLngIniFile::FindSection(const QString& section) const {
  for (qsizetype i = fSections.size() - 1; i >= 0; --i)
    if (SameText(fSections[i].Name, section)) return &fSections[i];
  return nullptr;
}

bool TLngIniFile::SectionExists(const QString& section) const { return FindSection(section) != nullptr; }

bool TLngIniFile::ValueExists(const QString& section, const QString& key) const {
  const TSection* s = FindSection(section);
  if (!s) return false;
  for (const TEntry& e : s->Entries)
    if (e.HasValue && SameText(e.Key, key)) return true;
  return false;
}

QString TLngIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  const TSection* s = FindSection(section);
  if (!s) return def;
  for (qsizetype i = s->Entries.size() - 1; i >= 0; --i) {
    const TEntry& e = s->Entries[i];
    if (e.HasValue && SameText(e.Key, key)) return e.Value;
  }
  return def;
}

QStringList TLngIniFile::ReadSection(const QString& section) const {
  QStringList keys;
  if (const TSection* s = FindSection(section))
    for (const TEntry& e : s->Entries) keys.append(e.Key);
  return keys;
}

QHash<QString, QString> TLngIniFile::ReadSectionMap(const QString& section) const {
  QHash<QString, QString> map;
  if (const TSection* s = FindSection(section))
    for (const TEntry& e : s->Entries)
      if (e.HasValue) map.insert(LngKeyFold(e.Key), e.Value);  // a later entry replaces an earlier one
  return map;
}

QStringList TLngIniFile::ReadSections() const {
  QStringList names;
  for (const TSection& s : fSections) names.append(s.Name);
  return names;
}

void TLngIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  TSection* s = const_cast<TSection*>(FindSection(section));
  if (!s) {
    fSections.append(TSection{section, {}});
    s = &fSections.last();
  }
  for (qsizetype i = s->Entries.size() - 1; i >= 0; --i) {
    TEntry& e = s->Entries[i];
    if (e.HasValue && SameText(e.Key, key)) {
      e.Value = value;
      return;
    }
  }
  s->Entries.append(TEntry{key, value, {}, true});
}

QByteArray TLngIniFile::ToBytes() const {
  QStringList lines;
  for (const TSection& s : fSections) {
    lines.append(u'[' + s.Name + u']');
    for (const TEntry& e : s.Entries) lines.append(e.HasValue ? e.Key + u'=' + e.Value : e.Raw);
    lines.append(QString());
  }
  return EncodeLngLines(lines, true);
}

bool TLngIniFile::UpdateFile(const QString& path) const {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(ToBytes());
  return f.commit();
}

}  // namespace lnv
