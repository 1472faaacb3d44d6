// The language-file format: decoding, sections and keys, the repair when a file is taken
// into use, and the template writer.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "lang/LangChanger.h"
#include "lang/LngFile.h"
#include "tests/support/LangSupport.h"

using namespace lnv;
using lnvtest::ReadBytes;
using lnvtest::Utf16LE;
using lnvtest::Utf8;
using lnvtest::WriteBytes;

namespace {

// Only the decoded lines go on to the parser; the encoding, the mark and the Lossless flag are
// dropped here, so tests about those call DecodeLngBytes themselves.
TLngIniFile Parse(const QByteArray& bytes) { return TLngIniFile(DecodeLngBytes(bytes).Lines); }

// Passed as the default to ReadString, which tells an absent key from one with an empty value: the
// row "Key=" wants "", the row with a bare "Key" wants this text.
const QString kMissing = QStringLiteral("<missing>");

}  // namespace

TEST(LangFileFormat, LookUpTable) {
  struct Case {
    const char* what;
    QByteArray bytes;
    QString section;
    QString key;
    QString want;  // kMissing: the look-up finds nothing
  };
  // The blanks around "=" and after the value are deliberate: the look-up must give "Value one"
  // without them.
  const QString body = QStringLiteral("[Sec]\r\nKey = Value one \r\n");
  const Case cases[] = {
      {"UTF-16 with byte-order mark", Utf16LE(body), "Sec", "Key", "Value one"},
      {"UTF-16 without byte-order mark", Utf16LE(body, false), "Sec", "Key", "Value one"},
      {"LF line ends", Utf16LE("[Sec]\nKey=1\nOther=2\n"), "Sec", "Other", "2"},
      {"CR line ends", Utf16LE("[Sec]\rKey=1\rOther=2"), "Sec", "Other", "2"},
      {"mixed line ends", Utf16LE("[Sec]\r\nA=1\rB=2\nC=3"), "Sec", "C", "3"},
      {"lines before the first section are ignored", Utf16LE("Key=0\r\n[Sec]\r\nOther=1"), "Sec", "Key", kMissing},
      {"a ; line is a comment", Utf16LE("[Sec]\r\n;Key=1\r\n ; Key=2"), "Sec", "Key", kMissing},
      {"the later of two keys wins", Utf16LE("[Sec]\r\nKey=1\r\nKey=2"), "Sec", "Key", "2"},
      {"only the last of two sections counts", Utf16LE("[Sec]\r\nKey=1\r\n[Sec]\r\nOther=2"), "Sec", "Key", kMissing},
      {"the last of two sections is found", Utf16LE("[Sec]\r\nKey=1\r\n[Sec]\r\nKey=2"), "Sec", "Key", "2"},
      {"\"=\" inside a value", Utf16LE("[Sec]\r\nKey = a=b = c "), "Sec", "Key", "a=b = c"},
      {"keys and sections ignore letter case", Utf16LE("[sEc]\r\nkEY=1"), "SEC", "key", "1"},
      {"non-ASCII letters ignore case too", Utf16LE(u"[Sec]\r\nÖffnen=1"_qs), "sec", u"öFFNEN"_qs, "1"},
      {"a line without \"=\" defines no key", Utf16LE("[Sec]\r\nKey\r\nOther=1"), "Sec", "Key", kMissing},
      {"a header without \"]\" is no section", Utf16LE("[Sec]\r\n[Other\r\nKey=1"), "Sec", "Key", "1"},
      {"blanks around a header are trimmed", Utf16LE("\t[ Sec ]\t\r\nKey=1"), "Sec", "Key", "1"},
      {"a NUL ends the text", Utf16LE(QStringLiteral("[Sec]\r\nA=1\r\n") + QChar(0) + QStringLiteral("\r\nKey=2")), "Sec", "Key", kMissing},
      {"empty value", Utf16LE("[Sec]\r\nKey="), "Sec", "Key", ""},
      {"UTF-8 with byte-order mark", Utf8(u"[Sec]\r\nKey=Größe"_qs, true), "Sec", "Key", u"Größe"_qs},
      {"UTF-8 without byte-order mark", Utf8(u"[Sec]\nKey=Größe"_qs), "Sec", "Key", u"Größe"_qs},
      {"8-bit text", QByteArray("[Sec]\r\nKey=Gr\xF6\xDF" "e"), "Sec", "Key", u"Größe"_qs},
      {"non-Latin UTF-16 without byte-order mark", Utf16LE(u"[Sec]\r\nKey=Открыть"_qs, false), "Sec", "Key", u"Открыть"_qs},
  };
  for (const Case& c : cases) {
    // Each row gets a parser of its own, so no section or key from an earlier row can satisfy a
    // later one.
    const TLngIniFile ini = Parse(c.bytes);
    const QString got = ini.ReadString(c.section, c.key, kMissing);
    EXPECT_EQ(got, c.want) << c.what;
  }
}

TEST(LangFileFormat, SectionListingKeepsFileOrderDuplicatesAndEmptyKeys) {
  // Has every irregularity at once: a line above the first section, a line without "=", a repeated
  // key and a repeated section. The listing by name sees only the second [A], hence just "z".
  const TLngIniFile ini = Parse(Utf16LE("junk\r\n[A]\r\nx=1\r\nfree text\r\nY = 2\r\nx=3\r\n[B]\r\n\r\n[A]\r\nz=4\r\n"));
  EXPECT_EQ(ini.ReadSections(), QStringList({"A", "B", "A"}));
  EXPECT_EQ(ini.ReadSection("a"), QStringList({"z"}));  // the last [A] only
  // With a single [A] the whole listing shows: "free text" holds its place as an empty entry, and
  // x is listed twice although a look-up would find only its later value.
  const TLngIniFile first = Parse(Utf16LE("[A]\r\nx=1\r\nfree text\r\nY = 2\r\nx=3\r\n"));
  EXPECT_EQ(first.ReadSection("A"), QStringList({"x", "", "Y", "x"}));
  EXPECT_TRUE(first.ValueExists("A", "y"));
  // A line without "=" is listed as an empty entry but cannot be asked for by its text.
  EXPECT_FALSE(first.ValueExists("A", "free text"));
  EXPECT_TRUE(ini.SectionExists("b"));
  EXPECT_EQ(ini.ReadSection("missing"), QStringList());
}

TEST(LangFileFormat, DecodingTellsWhetherAFileCanBeWrittenBack) {
  EXPECT_TRUE(DecodeLngBytes(Utf16LE("[A]\r\nx=1")).Lossless);
  EXPECT_TRUE(DecodeLngBytes(Utf16LE("[A]\r\nx=1")).Bom);
  EXPECT_FALSE(DecodeLngBytes(Utf16LE("[A]\r\nx=1", false)).Bom);
  // The extra byte is half of a UTF-16 unit and has no place in the decoded lines, so writing them
  // back would lose it.
  EXPECT_FALSE(DecodeLngBytes(Utf16LE("[A]\r\nx=1") + QByteArray(1, 'x')).Lossless) << "odd byte count";
  // Decoding stops at the NUL, so a rewrite from the lines would cut off the "x" behind it.
  EXPECT_FALSE(DecodeLngBytes(Utf16LE(QStringLiteral("[A]") + QChar(0) + "x")).Lossless) << "text after a NUL";
  // Plain ASCII without a mark counts as UTF-8. The next line has a lone E4 byte, which is not
  // valid UTF-8, and so falls to the 8-bit encoding.
  EXPECT_EQ(DecodeLngBytes(Utf8("[A]")).Encoding, TLngEncoding::Utf8);
  EXPECT_EQ(DecodeLngBytes(QByteArray("[A]\xE4")).Encoding, TLngEncoding::Ansi);
  // An unpaired surrogate survives the round trip, so it does not stop a rewrite.
  const QString lone = QStringLiteral("x") + QChar(char16_t(0xD800));
  const TLngText t = DecodeLngBytes(Utf16LE(lone));
  EXPECT_TRUE(t.Lossless);
  // Encoding ends the last line with CR LF even where the input had no break, so Lossless speaks
  // of the text and not of identical bytes.
  EXPECT_EQ(EncodeLngLines(t.Lines, true), Utf16LE(lone + "\r\n"));
}

TEST(LangFileFormat, TemplateWriterKeepsSectionsAndOrder) {
  TLngIniFile ini = Parse(Utf16LE(";comment\r\n[Translations]\r\nA.Caption = one\r\nfree\r\n[LngCaptions]\r\nOpen=Auf\r\n[Translations]\r\nB.Caption=two\r\n"));
  // The section and key are found without regard to case, and in the last [Translations]. The line
  // keeps its own spelling, B.Caption, and only the value changes to 2.
  ini.WriteString("translations", "b.caption", "2");
  // A new key goes to the end of the last section of that name; the first [Translations] is left
  // alone.
  ini.WriteString("Translations", "C.Caption", "three");
  // No such section exists yet, so it is added at the end of the file.
  ini.WriteString("LngControls", "X_lng.Caption", "x");
  // The written form is normalised: the comment line is gone, "A.Caption = one" loses its blanks,
  // and a blank line closes each section. The free line and the repeated section stay.
  const QByteArray want = Utf16LE(
      "[Translations]\r\nA.Caption=one\r\nfree\r\n\r\n"
      "[LngCaptions]\r\nOpen=Auf\r\n\r\n"
      "[Translations]\r\nB.Caption=2\r\nC.Caption=three\r\n\r\n"
      "[LngControls]\r\nX_lng.Caption=x\r\n\r\n");
  EXPECT_EQ(ini.ToBytes(), want);

  QTemporaryDir dir;
  const QString path = dir.filePath("Native.lng");
  ASSERT_TRUE(ini.UpdateFile(path));
  TLngIniFile back;
  ASSERT_TRUE(back.LoadFromFile(path));
  // Loading what was written and writing it again gives the same bytes, so the blank lines between
  // sections do not pile up.
  EXPECT_EQ(back.ToBytes(), want);
  EXPECT_FALSE(back.LoadFromFile(dir.filePath("none.lng")));
}

// ---- the repair when a file is taken into use -------------------------------------------

class LangRepair : public ::testing::Test {
 protected:
  // The file has to be on disk before SetLangFile is called, because the repair happens inside
  // that call. Returns the full path for it.
  QString Put(const QByteArray& bytes, const char* name = "Test.lng") {
    const QString path = dir.filePath(QString::fromLatin1(name));
    WriteBytes(path, bytes);
    return path;
  }
  QTemporaryDir dir;
  // New for each test, as googletest builds a fixture per test. That matters because the changer
  // remembers its path and skips the repair when given the same one.
  TLangChanger lang;
};

TEST_F(LangRepair, ChangesOnlyTheRepairedLinesAndKeepsTheByteOrderMarkState) {
  // Every line keeps its own break (or none at the end); a comment, a broken header and
  // blank lines stay as they were, blanks and all.
  const QString text =
      QStringLiteral("[LngCaptions]\n  Open  \nKeep = me \r\n   \n;note\r[Half\n\tClose\r\nx=1");
  // Two lines differ from the input: "  Open  " becomes "Open=" and the tabbed "Close" becomes
  // "Close=". "Keep = me " already has its "=" and so keeps even its trailing blank.
  const QString want =
      QStringLiteral("[LngCaptions]\nOpen=\nKeep = me \r\n   \n;note\r[Half\nClose=\r\nx=1");
  for (bool bom : {true, false}) {
    // The two rounds use different names, since a path that is already set would not be repaired a
    // second time.
    const QString path = Put(Utf16LE(text, bom), bom ? "bom.lng" : "plain.lng");
    lang.SetLangFile(path);
    EXPECT_EQ(ReadBytes(path), Utf16LE(want, bom)) << "bom " << bom;
  }
  // The word with blanks is now a key with an empty translation.
  EXPECT_EQ(lang.TranslateMessage("Open"), "");
}

TEST_F(LangRepair, FilesThatNeedNothingOrMustNotBeWrittenStayByteIdentical) {
  struct Case {
    const char* what;
    QByteArray bytes;
    bool readOnly;
  };
  const Case cases[] = {
      {"every line has = or ends with ]", Utf16LE("  [A]  \n  x = 1  \n\n   \r\n"), false},
      {"UTF-8 file", Utf8("[LngCaptions]\nOpen\n"), false},
      {"UTF-8 file with mark", Utf8("[LngCaptions]\nOpen\n", true), false},
      {"8-bit file", QByteArray("[LngCaptions]\nGr\xF6\xDF" "e\n"), false},
      {"read-only file", Utf16LE("[LngCaptions]\r\nOpen\r\n"), true},
      {"text after a NUL", Utf16LE(QStringLiteral("[LngCaptions]\r\nOpen\r\n") + QChar(0) + "tail"), false},
      {"odd byte count", Utf16LE("[LngCaptions]\r\nOpen\r\n") + QByteArray(1, 'z'), false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A fresh name per case makes each path new to the changer; with one shared name only the
    // first case would be examined. The temporary name lives until the statement ends, so the
    // pointer is valid throughout Put.
    const QString path = Put(c.bytes, QByteArray("case" + QByteArray::number(n++) + ".lng").constData());
    // Set after Put, which still has to write the file.
    if (c.readOnly) QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    lang.SetLangFile(path);
    EXPECT_EQ(ReadBytes(path), c.bytes) << c.what;
  }
}

TEST_F(LangRepair, RepairThatCannotBeWrittenStillAppliesInMemory) {
  // A UTF-8 file is not rewritten, so the effect of the repair can be seen only through the
  // look-ups below.
  const QString path = Put(Utf8("[Lines]\nfirst line\n{ENTER}\n[LngCaptions]\nOpen\n"));
  lang.SetLangFile(path);
  QStringList lines{"untouched"};
  lang.TranslateStrings(lines, "Lines");
  // The old content is replaced by the section's lines, with {ENTER} giving an empty one. Without
  // the repair "first line" would have no "=" and would be listed as an empty key.
  EXPECT_EQ(lines, QStringList({"first line", ""}));
  EXPECT_EQ(lang.TranslateMessage("Open"), "");
  // Once the file changes on disk it is read as it now stands.
  WriteBytes(path, Utf8("[LngCaptions]\nOpen\nSave=Sichern\n"));
  // The reread does not repair: "Open" without "=" defines no key, so the message comes back as it
  // was given.
  EXPECT_EQ(lang.TranslateMessage("Open"), "Open");
  EXPECT_EQ(lang.TranslateMessage("Save"), "Sichern");
}

TEST_F(LangRepair, SamePathAgainDoesNotRepairAgain) {
  const QString path = Put(Utf16LE("[LngCaptions]\r\nOpen\r\n"));
  lang.SetLangFile(path);
  const QByteArray repaired = Utf16LE("[LngCaptions]\r\nOpen=\r\n");
  ASSERT_EQ(ReadBytes(path), repaired);
  // Adds a line that needs repair behind the changer's back. It is encoded without a mark because
  // it lands in the middle of the file.
  WriteBytes(path, repaired + Utf16LE("Close\r\n", false));
  lang.SetLangFile(path);
  EXPECT_EQ(ReadBytes(path), repaired + Utf16LE("Close\r\n", false));
  // Blanks around the path make it a new value every time.
  lang.SetLangFile(QStringLiteral(" ") + path);
  EXPECT_EQ(lang.LangFile(), path);
  EXPECT_EQ(ReadBytes(path), Utf16LE("[LngCaptions]\r\nOpen=\r\nClose=\r\n"));
}

TEST_F(LangRepair, MissingFileIsStoredAndNotCreated) {
  const QString path = dir.filePath("none.lng");
  lang.SetLangFile(path);
  EXPECT_EQ(lang.LangFile(), path);
  EXPECT_FALSE(QFile::exists(path));
  // The {\n} code is turned into CR LF even when there is no file to translate from.
  EXPECT_EQ(lang.TranslateMessage("a{\\n}b"), "a\r\nb");
}

TEST(LangSettings, SeparatorAndPostfixNeverStayBlank) {
  TLangChanger lang;
  EXPECT_EQ(lang.Separator(), ",");
  EXPECT_EQ(lang.LngPostfix(), "_lng");
  EXPECT_EQ(lang.ExcludeProperties(), QStringList({"Category", "DefaultExt"}));
  lang.SetSeparator("   ");
  EXPECT_EQ(lang.Separator(), ",");
  // Only an entirely blank separator falls back to the default. One with other characters is kept
  // with its blanks, not trimmed.
  lang.SetSeparator(" ; ");
  EXPECT_EQ(lang.Separator(), " ; ");
  lang.SetLngPostfix("\t");
  EXPECT_EQ(lang.LngPostfix(), "_lng");
  EXPECT_TRUE(lang.LangFile().isEmpty());
}
