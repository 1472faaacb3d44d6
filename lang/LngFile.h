#pragma once
// Language files: decoding, the sectioned key = value model that every reader of the
// language component shares, and the writer of the template form.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/FileStamp.h"

namespace lnv {

// A blank is any character whose code is 32 or lower; trimming removes them at both ends.
QString TrimBlanks(const QString& s);
// Splits Text into the part before its first blank-trimmed core, the core, and the part after.
void SplitBlanks(const QString& text, QString& prefix, QString& core, QString& suffix);
// Section names and keys match without regard to letter case: both sides upper-cased.
QString LngKeyFold(const QString& key);

enum class TLngEncoding { Utf16LE, Utf8, Ansi };

// A language file's text as lines, together with what the repair needs to know about it.
struct TLngText {
  QStringList Lines;
  QStringList Breaks;     // the break after each line as it stood: CR LF, LF, CR, or none at the end
  TLngEncoding Encoding = TLngEncoding::Utf16LE;
  bool Bom = false;       // the file began with its encoding's byte-order mark
  bool Lossless = true;   // writing the text back as UTF-16 LE drops nothing of the file
};

// Files are UTF-16 LE (with FF FE, or recognised by their zero high bytes). A file that is
// not is read as UTF-8 (with its byte-order mark, or when it is valid UTF-8) or else as an
// 8-bit (Latin-1) text. CR LF, a lone CR and a lone LF end a line; a NUL ends the text.
TLngText DecodeLngBytes(const QByteArray& bytes);
// UTF-16 LE with CR LF after every line, FF FE first when Bom is set.
QByteArray EncodeLngLines(const QStringList& lines, bool bom);
// The text as UTF-16 LE, each line with its own break: a lossless text comes back as the
// bytes it was decoded from, but for the lines that were changed.
QByteArray EncodeLngText(const TLngText& text);

class TLngIniFile;
// The parsed language file at Path, shared: parsed again only when the file has changed on
// disk (its size, times or identity). Null when there is no regular file there or it cannot
// be read.
std::shared_ptr<const TLngIniFile> ReadLngFile(const QString& path);
// Hands ReadLngFile the lines of the file at Path as they were read when it had the given
// stamp, so that it need not read them again.
void KeepLngFile(const QString& path, const TFileStamp& stamp, const QStringList& lines);
// Language files parsed from disk so far.
int LngFileParseCount();

// The parsed file: sections in file order (a repeated section name stays a section of its
// own; look-ups and writes reach the last one), entries in file order.
class TLngIniFile {
 public:
  TLngIniFile() = default;
  explicit TLngIniFile(const QStringList& lines) { SetLines(lines); }

  // Reads Path; false (and an empty model) when it cannot be read.
  bool LoadFromFile(const QString& path);
  void SetLines(const QStringList& lines);

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  // The last entry of Key in the last section named Section; Default when there is none.
  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  // The section's keys in file order, every occurrence, an empty key for a line without "=".
  QStringList ReadSection(const QString& section) const;
  QStringList ReadSections() const;

  // Replaces the value of an existing key (its last occurrence keeps its place) or appends
  // the entry; a missing section is appended after the others.
  void WriteString(const QString& section, const QString& key, const QString& value);
  // The whole model in the template form: FF FE, "[name]", "key=value" lines, an empty
  // line after each section, CR LF after every line.
  QByteArray ToBytes() const;
  // Writes ToBytes() atomically; false when the file cannot be written.
  bool UpdateFile(const QString& path) const;

 private:
  struct TEntry {
    QString Key;    // trimmed text before the first "="; empty for a line without "="
    QString Value;  // trimmed text after it
    QString Raw;    // the trimmed line, for a line without "="
    bool HasValue = true;
  };
  // Look-ups go through indexes that the first look-up builds and a write drops, so a
  // large file costs one pass, however many look-ups follow.
  struct TSection {
    QString Name;
    std::vector<TEntry> Entries;
    mutable QHash<QString, qsizetype> Index;  // folded key -> its last entry with a value
    mutable bool Indexed = false;
  };
  const TSection* FindSection(const QString& section) const;
  const TEntry* FindEntry(const QString& section, const QString& key) const;
  QList<TSection> fSections;
  mutable QHash<QString, qsizetype> fSectionIndex;  // folded name -> its last section
  mutable bool fSectionsIndexed = false;
};

}  // namespace lnv
