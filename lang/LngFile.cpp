/*
 * Turns the bytes of a language file into lines, the lines into a model of sections and entries,
 * and the model back into bytes. ReadLngFile keeps the last parsed model in gLngCache with its
 * path and stamp, and hands it out again while both match; KeepLngFile fills the same slot from
 * lines already read. Within a model, look-ups run through indexes built on first use, which
 * SetLines and WriteString have to keep in step with the data. DecodeLngBytes and EncodeLngText
 * together form a path that preserves each line's own break.
 */
#include "lang/LngFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>
#include <cstring>

#include "platform/SysUtils.h"

namespace lnv {

namespace {

// Tabs, line breaks and other control characters count as blanks too; a no-break space (code 160)
// does not, so it survives trimming.
bool IsBlank(QChar c) { return c.unicode() <= 32; }

// The result points into the caller's text and copies nothing, so it must not outlive that text;
// callers that keep it use toString().
QStringView TrimmedView(QStringView s) {
  qsizetype b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.mid(b, e - b);
}

// TStringList-style splitting: a final line break does not start another line. Each
// line's own break goes into breaks.
QStringList SplitLines(const QString& text, QStringList& breaks) {
  static const QString kCrLf = QStringLiteral("\r\n"), kLf = QStringLiteral("\n"), kCr = QStringLiteral("\r");
  QStringList lines;
  breaks.clear();
  qsizetype start = 0;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text.at(i);
    if (c == u'\r' || c == u'\n') {
      lines.append(text.mid(start, i - start));
      // CR LF is one break, not two: "a\r\nb" gives the lines "a" and "b" with the breaks CR LF
      // and empty.
      if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') {
        breaks.append(kCrLf);
        ++i;
      } else {
        breaks.append(c == u'\r' ? kCr : kLf);
      }
      start = ++i;
    } else {
      ++i;
    }
  }
  // The last line has no break of its own; an empty one is stored so that lines and breaks stay
  // equal in number.
  if (start < n) {
    lines.append(text.mid(start));
    breaks.append(QString());
  }
  return lines;
}

// Writes the low byte, then the high byte, so the output does not depend on the machine's byte
// order.
void PutUtf16LE(QByteArray& out, QStringView text) {
  for (QChar c : text) out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
}

// The file once parsed, and what the file system said of it just before it was read.
struct TLngCache {
  QString Path;
  TFileStamp Stamp;
  std::shared_ptr<const TLngIniFile> Model;
};
// One slot only: reading another path replaces the model here, while callers still holding the old
// one keep it alive through their shared pointer.
TLngCache gLngCache;
int gLngParses = 0;

// Characters below 256 have a zero high byte, at an odd offset in little-endian order: "Hi" is 48
// 00 69 00, two odd zeros and no even one. Text without zero bytes, or with as many even as odd
// ones, is not taken for UTF-16.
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

QString TrimBlanks(const QString& s) { return TrimmedView(s).toString(); }

// The three parts joined always give the text again: "  a b " splits into two blanks, "a b" and
// one blank.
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
    qsizetype units = (n - start) / 2;
    for (qsizetype u = 0; u < units; ++u)
      if (p[start + 2 * u] == 0 && p[start + 2 * u + 1] == 0) {
        t.Lossless = false;  // a NUL ends the text; whatever follows it would be lost
        units = u;
        break;
      }
    text.resize(units);
    if (units > 0) std::memcpy(text.data(), p + start, size_t(units) * 2);
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    for (QChar& c : text) c = QChar(char16_t(qbswap(quint16(c.unicode()))));
#endif
  } else {
    t.Lossless = false;  // never written back in another encoding
    const bool bom8 = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
    QByteArray body = bom8 ? bytes.mid(3) : bytes;
    const qsizetype nul = body.indexOf('\0');
    if (nul >= 0) body.truncate(nul);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work when its result is turned into a QString, so this has to come
    // before hasError() is asked.
    QString decoded = utf8.decode(body);
    if (bom8 || !utf8.hasError()) {
      t.Encoding = TLngEncoding::Utf8;
      t.Bom = bom8;
      text = decoded;
    } else {
      t.Encoding = TLngEncoding::Ansi;
      // Latin-1 maps each byte to one character, so this last resort cannot fail.
      text = QString::fromLatin1(body);
    }
  }
  t.Lines = SplitLines(text, t.Breaks);
  return t;
}

QByteArray EncodeLngLines(const QStringList& lines, bool bom) {
  QByteArray out;
  if (bom) out.append("\xFF\xFE", 2);
  for (const QString& line : lines) {
    PutUtf16LE(out, line);
    PutUtf16LE(out, u"\r\n");
  }
  return out;
}

QByteArray EncodeLngText(const TLngText& text) {
  QByteArray out;
  if (text.Bom) out.append("\xFF\xFE", 2);
  for (qsizetype i = 0; i < text.Lines.size(); ++i) {
    PutUtf16LE(out, text.Lines[i]);
    // Breaks are matched to lines by index; lines appended beyond the stored breaks get CR LF.
    PutUtf16LE(out, i < text.Breaks.size() ? QStringView(text.Breaks[i]) : QStringView(u"\r\n"));
  }
  return out;
}

// Replaces whatever was cached and raises the parse count, just as a read from disk does.
void KeepLngFile(const QString& path, const TFileStamp& stamp, const QStringList& lines) {
  gLngCache = {path, stamp, std::make_shared<const TLngIniFile>(lines)};
  ++gLngParses;
}

std::shared_ptr<const TLngIniFile> ReadLngFile(const QString& path) {
  const TFileStamp now = FileStamp(path);
  if (!now.Valid()) return nullptr;
  if (gLngCache.Model && gLngCache.Path == path && gLngCache.Stamp == now) return gLngCache.Model;
  auto model = std::make_shared<TLngIniFile>();
  // On failure the slot is left alone, so the model cached before stays available for its own
  // path.
  if (!model->LoadFromFile(path)) return nullptr;
  // A file written again while it was read differs from this stamp and is read once more.
  gLngCache = {path, now, model};
  return model;
}

int LngFileParseCount() { return gLngParses; }

bool TLngIniFile::LoadFromFile(const QString& path) {
  // Emptied first, so that a failed open or read leaves no entries of an earlier file behind.
  SetLines({});
  QFile f;
  if (!OpenRegularFile(f, path)) return false;
  const QByteArray bytes = f.readAll();
  // readAll() returns what it got even after an error; only error() tells a partial read from a
  // complete one.
  if (f.error() != QFileDevice::NoError) return false;
  SetLines(DecodeLngBytes(bytes).Lines);
  ++gLngParses;
  return true;
}

// Blank lines, lines starting with ";" and text before the first header are not stored, so ToBytes
// cannot write them back.
void TLngIniFile::SetLines(const QStringList& lines) {
  fSections.clear();
  fSectionIndex.clear();
  fSectionsIndexed = false;
  TSection* current = nullptr;
  for (const QString& raw : lines) {
    const QStringView line = TrimmedView(raw);
    if (line.isEmpty() || line.startsWith(u';')) continue;
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      fSections.append(TSection{TrimmedView(line.mid(1, line.size() - 2)).toString(), {}, {}, false});
      // Appending may move the sections in memory, so the pointer is taken anew after each append.
      current = &fSections.last();
      continue;
    }
    if (!current) continue;  // text before the first section header
    TEntry e;
    // Only the first "=" separates: "a=b=c" has the key "a" and the value "b=c".
    const qsizetype eq = line.indexOf(u'=');
    if (eq >= 0) {
      e.Key = TrimmedView(line.left(eq)).toString();
      e.Value = TrimmedView(line.mid(eq + 1)).toString();
    } else {
      e.HasValue = false;
      e.Raw = line.toString();
    }
    current->Entries.push_back(std::move(e));
  }
}

const TLngIniFile::TSection* TLngIniFile::FindSection(const QString& section) const {
  if (!fSectionsIndexed) {
    fSectionIndex.clear();
    // Inserting in file order lets a later section of the same folded name overwrite the earlier
    // index, so the last one wins.
    for (qsizetype i = 0; i < fSections.size(); ++i) fSectionIndex.insert(LngKeyFold(fSections[i].Name), i);
    fSectionsIndexed = true;
  }
  const auto it = fSectionIndex.constFind(LngKeyFold(section));
  return it == fSectionIndex.constEnd() ? nullptr : &fSections[*it];
}

// Lines without "=" are left out of the index, so they are never found here, although ReadSection
// lists them with an empty key. The pointer returned holds only until entries or sections are
// added.
const TLngIniFile::TEntry* TLngIniFile::FindEntry(const QString& section, const QString& key) const {
  const TSection* s = FindSection(section);
  if (!s) return nullptr;
  if (!s->Indexed) {
    s->Index.clear();
    for (size_t i = 0; i < s->Entries.size(); ++i)
      if (s->Entries[i].HasValue) s->Index.insert(LngKeyFold(s->Entries[i].Key), qsizetype(i));
    s->Indexed = true;
  }
  const auto it = s->Index.constFind(LngKeyFold(key));
  return it == s->Index.constEnd() ? nullptr : &s->Entries[size_t(*it)];
}

bool TLngIniFile::SectionExists(const QString& section) const { return FindSection(section) != nullptr; }

bool TLngIniFile::ValueExists(const QString& section, const QString& key) const {
  return FindEntry(section, key) != nullptr;
}

QString TLngIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  const TEntry* e = FindEntry(section, key);
  return e ? e->Value : def;
}

QStringList TLngIniFile::ReadSection(const QString& section) const {
  QStringList keys;
  if (const TSection* s = FindSection(section))
    for (const TEntry& e : s->Entries) keys.append(e.Key);
  return keys;
}

QStringList TLngIniFile::ReadSections() const {
  QStringList names;
  for (const TSection& s : fSections) names.append(s.Name);
  return names;
}

// Section, key and value are stored as given, without trimming.
void TLngIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  if (const TEntry* e = FindEntry(section, key)) {
    const_cast<TEntry*>(e)->Value = value;
    return;
  }
  TSection* s = const_cast<TSection*>(FindSection(section));
  if (!s) {
    fSections.append(TSection{section, {}, {}, false});
    s = &fSections.last();
    // The section index does not know the new section yet; the next look-up rebuilds it.
    fSectionsIndexed = false;
  }
  s->Entries.push_back(TEntry{key, value, {}, true});
  // An index already built gets the new entry's position; one not yet built will pick it up on the
  // first look-up.
  if (s->Indexed) s->Index.insert(LngKeyFold(key), qsizetype(s->Entries.size()) - 1);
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

bool TLngIniFile::UpdateFile(const QString& path) const { return WriteFileAtomically(path, ToBytes()); }

}  // namespace lnv
