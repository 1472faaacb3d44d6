// The picture list: entry fields, masks, the folder scan, the sort orders and
// slide-list files.
#include "app/FormMain.h"
#include "app/PictureList.h"
#include "app/Settings.h"
#include "platform/Application.h"
#include "platform/Masks.h"
#include "platform/SysUtils.h"
#include "tests/support/LangSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>

#include <unistd.h>

using namespace lnv;

namespace {

// ---------------------------------------------------------------- fields

TEST(ListFields, CommaTextRules) {
  const struct {
    const char* entry;
    QStringList fields;
  } cases[] = {
      // Without any double quote the whole text is the file name.
      {"/pics/my holiday, day 1.jpg", {"/pics/my holiday, day 1.jpg"}},
      {"/pics/a.jpg,p90", {"/pics/a.jpg,p90"}},
      {"\"/pics/my holiday.jpg\",p90,12,5000", {"/pics/my holiday.jpg", "p90", "12", "5000"}},
      {"\"/pics/a.jpg\",,0", {"/pics/a.jpg", "", "0"}},
      {"\"/pics/say \"\"cheese\"\".jpg\",m90", {"/pics/say \"cheese\".jpg", "m90"}},
      // Outside quotes a blank ends a field as a comma does.
      {"\"a.jpg\" p90 7", {"a.jpg", "p90", "7"}},
      {"  \"a.jpg\" ,  p90 ,, 3", {"a.jpg", "p90", "", "3"}},
      // A comma at the very end adds an empty field; blanks after it do not.
      {"\"a.jpg\",", {"a.jpg", ""}},
      {"\"a.jpg\", ", {"a.jpg"}},
      // An unclosed quote runs to the end.
      {"\"a b.jpg,p90", {"a b.jpg,p90"}},
      {"\"a\"b", {"a", "b"}},
      {"\"\"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(ListFields(QString::fromUtf8(c.entry)), c.fields) << c.entry;

  EXPECT_EQ(GetListField("\"a.jpg\",p90", 3), QString()) << "n past the end";
  EXPECT_EQ(GetListField("\"a.jpg\",p90", 1), "p90");
  EXPECT_EQ(GetListField("\"a.jpg\",p90", -1), QString());
}

TEST(ListFields, WrittenEntriesReadBackFieldByField) {
  const struct {
    const char* entry;
    int n;
    const char* value;
    const char* written;
  } cases[] = {
      {"/pics/a.jpg", 1, "m90", "\"/pics/a.jpg\",m90"},
      {"/pics/a.jpg", 1, "", "\"/pics/a.jpg\","},
      {"/pics/my holiday, day 1.jpg", 1, "p180", "\"/pics/my holiday, day 1.jpg\",p180"},
      {"\"/pics/a.jpg\",p90,12,5000", 1, "m90", "\"/pics/a.jpg\",m90,12,5000"},
      {"\"/pics/a.jpg\"", 3, "2500", "\"/pics/a.jpg\",,,2500"},
      {"\"/pics/say \"\"hi\"\".jpg\"", 2, "x,y", "\"/pics/say \"\"hi\"\".jpg\",,\"x,y\""},
      {"\"/pics/a.jpg\",p90", 1, "two words", "\"/pics/a.jpg\",\"two words\""},
  };
  for (const auto& c : cases) {
    const QString written = SetListField(QString::fromUtf8(c.entry), c.n, QString::fromUtf8(c.value));
    EXPECT_EQ(written, QString::fromUtf8(c.written)) << c.entry;
    // Every field reads back as it was, the replaced one included.
    QStringList expected = ListFields(QString::fromUtf8(c.entry));
    while (expected.size() <= c.n) expected << QString();
    expected[c.n] = QString::fromUtf8(c.value);
    EXPECT_EQ(ListFields(written), expected) << c.entry;
  }
}

// ---------------------------------------------------------------- masks

TEST(FileMask, PartsWildcardsAndSets) {
  const struct {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"photo.jpg", "*.*", true},
      {"photo.JPG", "*.jpg", true},
      {"PHOTO.jpg", "photo.*", true},
      {"photo.jpeg", "*.jpg", false},
      {"photo.png", "*.jpg;*.png", true},
      {"photo.png", "*.tif;*.jpg", false},
      {"img7.png", "img?.png", true},
      {"img17.png", "img?.png", false},
      {"img17.png", "img*7.png", true},
      {"a.b.c.png", "*.png", true},
      {"shot3.png", "shot[0-4].png", true},
      {"shot5.png", "shot[0-4].png", false},
      {"shotB.png", "shot[abc].png", true},
      {"shotb.png", "shot[!abc].png", false},
      {"shotd.png", "shot[!abc].png", true},
      {"été.png", "ÉTÉ.PNG", true},
      {"x.png", "", false},
      {"x.png", "*.jpg;", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesFileMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.matches)
        << c.name << " against " << c.mask;

  for (const char* bad : {"shot[ab.png", "[].png", "a[b-"})
    EXPECT_THROW(MatchesFileMask("x.png", QString::fromLatin1(bad)), EMaskException) << bad;
}

// ---------------------------------------------------------------- fixtures

void Touch(const QString& path, const QByteArray& bytes = "x") {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}


class Scan : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    root = dir.filePath("pics");
    QDir().mkpath(root);
    file_mask = "*.*";
    IncludeSubfolders = false;
    PictureList.clear();
  }
  void TearDown() override {
    PictureList.clear();
    IncludeSubfolders = false;
  }
  QString P(const QString& rel) const { return root + '/' + rel; }
  QStringList Scanned(const QString& folder) {
    QStringList list;
    ScanFolder(folder, list);
    return list;
  }

  QTemporaryDir dir;
  QString root;
};

TEST_F(Scan, KnownExtensionsThatPassTheMask) {
  for (const char* n : {"a.jpg", "b.png", "notes.txt", "c.PNG", "d.jpeg", "e", ".hidden.gif", "f.wmv"}) Touch(P(n));
  QStringList all = Scanned(root);
  all.sort();
  EXPECT_EQ(all, (QStringList{P(".hidden.gif"), P("a.jpg"), P("b.png"), P("c.PNG"), P("d.jpeg")}));

  file_mask = "*.png";
  QStringList png = Scanned(root);
  png.sort();
  EXPECT_EQ(png, (QStringList{P("b.png"), P("c.PNG")}));

  file_mask = "*.jpg;*.gif";
  EXPECT_EQ(Scanned(root).size(), 2);

  // The folder may be given with or without its separator; entries are the
  // folder followed by the name either way.
  file_mask = "*.jpg";
  EXPECT_EQ(Scanned(root + '/'), QStringList{P("a.jpg")});
}

TEST_F(Scan, SubfoldersComeWhereTheirOwnEntryComes) {
  QDir().mkpath(P("sub/deeper"));
  QDir().mkpath(P("other"));
  for (const char* n : {"1.jpg", "2.jpg", "3.jpg", "sub/s1.jpg", "sub/s2.png", "sub/deeper/d.gif", "other/o.bmp"})
    Touch(P(n));

  EXPECT_EQ(Scanned(root), (QStringList{P("1.jpg"), P("2.jpg"), P("3.jpg")})) << "subfolders off";

  IncludeSubfolders = true;
  // Each folder is walked by name, letter case ignored as a Windows file
  // system lists it ("_" after the letters), a subfolder's pictures at the
  // place of its own entry.
  for (const char* n : {"B.jpg", "a.jpg", "_.jpg", "2sub/x.png"}) {
    QDir().mkpath(QFileInfo(P(n)).path());
    Touch(P(n));
  }
  const QStringList got = Scanned(root);
  EXPECT_EQ(got, (QStringList{P("1.jpg"), P("2.jpg"), P("2sub/x.png"), P("3.jpg"), P("a.jpg"), P("B.jpg"),
                              P("other/o.bmp"), P("sub/deeper/d.gif"), P("sub/s1.jpg"), P("sub/s2.png"),
                              P("_.jpg")}));
  for (const char* n : {"B.jpg", "a.jpg", "_.jpg", "2sub/x.png"}) QFile::remove(P(n));
  QDir(P("2sub")).removeRecursively();

  // Sorting by name then orders everything by full path.
  QStringList sorted = Scanned(root);
  SortPictureList(sorted, 0);
  EXPECT_EQ(sorted, (QStringList{P("1.jpg"), P("2.jpg"), P("3.jpg"), P("other/o.bmp"), P("sub/deeper/d.gif"),
                                 P("sub/s1.jpg"), P("sub/s2.png")}));
}

TEST_F(Scan, LinksBackIntoTheTreeEndAndNoFolderIsScannedTwice) {
  QDir().mkpath(P("a"));
  QDir().mkpath(P("b"));
  Touch(P("top.jpg"));
  Touch(P("a/in-a.jpg"));
  Touch(P("b/in-b.jpg"));
  ASSERT_TRUE(QFile::link(root, P("a/loop")));         // back to the top
  ASSERT_TRUE(QFile::link(P("a"), P("b/to-a")));       // across to a sibling
  ASSERT_TRUE(QFile::link(P("b/to-b"), P("b/to-b")));  // a link to itself
  Touch(dir.filePath("outside.png"));
  QDir().mkpath(dir.filePath("elsewhere"));
  Touch(dir.filePath("elsewhere/far.png"));
  ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), P("far")));  // out of the tree: followed

  IncludeSubfolders = true;
  QStringList got = Scanned(root);
  QStringList names;
  for (const QString& p : got) names << QFileInfo(p).fileName();
  names.sort();
  EXPECT_EQ(names, (QStringList{"far.png", "in-a.jpg", "in-b.jpg", "top.jpg"}));
}

TEST_F(Scan, FolderThatCannotBeReadAddsNothing) {
  QStringList list{"kept"};
  ScanFolder(dir.filePath("no-such-folder"), list);
  EXPECT_EQ(list, QStringList{"kept"});

  // A folder we may not read: the scan goes on past it.
  QDir().mkpath(P("locked"));
  Touch(P("locked/hidden.jpg"));
  Touch(P("open.jpg"));
  QFile::setPermissions(P("locked"), QFileDevice::Permissions());
  IncludeSubfolders = true;
  const QStringList got = Scanned(root);
  QFile::setPermissions(P("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (geteuid() != 0) {
    EXPECT_EQ(got, QStringList{P("open.jpg")});
  }
}

TEST_F(Scan, TellsHowFarItHasComeAndEndsWhenToldToStop) {
  QDir().mkpath(P("sub"));
  for (const char* n : {"a.jpg", "b.jpg", "sub/c.jpg"}) Touch(P(n));
  std::atomic<bool> stop{false};
  QList<QPair<qsizetype, QString>> reports;
  const TReadControl control{&stop, [&](qsizetype count, const QString& folder) { reports.append({count, folder}); }};
  QStringList list;
  ScanFolder(root, list, TScanOptions{"*.*", true}, control);
  EXPECT_EQ(list, (QStringList{P("a.jpg"), P("b.jpg"), P("sub/c.jpg")}));
  // At once, then now and then: a scan that takes no time tells of its start.
  ASSERT_FALSE(reports.isEmpty());
  EXPECT_EQ(reports[0], (QPair<qsizetype, QString>{0, root + '/'}));

  stop = true;
  list.clear();
  ScanFolder(root, list, TScanOptions{"*.*", true}, control);
  EXPECT_TRUE(list.isEmpty());
}

// ---------------------------------------------------------------- sorting

TEST_F(Scan, SortByNameIgnoresCaseAndByDateTakesOldestFirst) {
  QStringList byName{P("b.jpg"), P("B2.jpg"), P("a.jpg"), P("C.jpg"), P("A1.jpg")};
  SortPictureList(byName, 0);
  EXPECT_EQ(byName, (QStringList{P("a.jpg"), P("A1.jpg"), P("b.jpg"), P("B2.jpg"), P("C.jpg")}));

  const QDateTime base = QDateTime::currentDateTime().addDays(-3);
  const struct {
    const char* name;
    int seconds;
  } files[] = {{"new.jpg", 500}, {"old.jpg", 0}, {"mid.jpg", 200}, {"mid-twin.jpg", 201}};
  for (const auto& f : files) {
    Touch(P(f.name));
    QFile file(P(f.name));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Two seconds apart or less is the same date to the sort.
    ASSERT_TRUE(file.setFileTime(base.addSecs(f.seconds - (base.time().second() % 2)),
                                 QFileDevice::FileModificationTime));
  }
  QStringList list{P("new.jpg"), P("old.jpg"), P("mid.jpg"), "\"" + P("mid-twin.jpg") + "\",p90"};
  EXPECT_EQ(CompareFileDates(list, 0, 1), 1);
  EXPECT_EQ(CompareFileDates(list, 1, 0), -1);
  EXPECT_EQ(CompareFileDates(list, 2, 3), 0);
  SortPictureList(list, 1);
  EXPECT_EQ(list[0], P("old.jpg"));
  EXPECT_EQ(list[3], P("new.jpg"));

  // A file gone since the scan is the oldest: the sort completes and loses nothing.
  QStringList withGone{P("new.jpg"), P("gone.jpg"), P("old.jpg")};
  SortPictureList(withGone, 1);
  EXPECT_EQ(withGone, (QStringList{P("gone.jpg"), P("old.jpg"), P("new.jpg")}));
  EXPECT_EQ(CompareFileDates(withGone, 0, 1), -1);

  QStringList untouched{P("b.jpg"), P("a.jpg")};
  SortPictureList(untouched, 2);
  EXPECT_EQ(untouched, (QStringList{P("b.jpg"), P("a.jpg")}));
}

// ---------------------------------------------------------------- list files

TEST(SlideListFiles, EncodingsLineEndsAndUnknownLinesDropped) {
  QTemporaryDir dir;
  const QString text = QStringLiteral(
      "/pics/Müller am Strand.jpg\r\n"
      "\"/pics/zwei.png\",p90,12,5000\n"
      "\r"
      "/pics/notes.doc\r\n"
      "/pics/with comma, p90.jpg\n"
      "/pics/a.jpg,p90\n"
      "\"/pics/drei.gif\",,0");
  const QStringList kept{"/pics/Müller am Strand.jpg", "\"/pics/zwei.png\",p90,12,5000",
                         "/pics/with comma, p90.jpg", "\"/pics/drei.gif\",,0"};
  const struct {
    const char* name;
    QByteArray bytes;
  } files[] = {
      {"utf8.lnvp", lnvtest::Utf8(text)},
      {"utf8-bom.txt", lnvtest::Utf8(text, true)},
      {"utf16.lnvp", lnvtest::Utf16LE(text)},
      {"latin1.TXT", text.toLatin1()},
  };
  for (const auto& f : files) {
    const QString path = dir.filePath(QString::fromLatin1(f.name));
    lnvtest::WriteBytes(path, f.bytes);
    EXPECT_TRUE(IsSlideListFile(path)) << f.name;
    EXPECT_EQ(ReadSlideListFile(path), kept) << f.name;
  }
  EXPECT_FALSE(IsSlideListFile("/pics/list.lnv"));
  EXPECT_FALSE(IsSlideListFile("/pics.txt/photo"));
  EXPECT_EQ(SplitTextLines("a\n\nb\r\n"), (QStringList{"a", "", "b"}));
  // A line longer than the longest path the system allows names no file.
  const QString longest = "/" + QString(32767 - 5, u'a') + ".jpg";
  const QString lengths = dir.filePath("lengths.lnvp");
  lnvtest::WriteBytes(lengths, lnvtest::Utf8(longest + "\n/" + longest + "\n\"x.jpg\"" + QString(40000, u',') + "\n"));
  EXPECT_EQ(ReadSlideListFile(lengths), QStringList{longest});
  EXPECT_THROW(ReadSlideListFile(dir.filePath("missing.lnvp")), EFOpenError);
  QDir().mkpath(dir.filePath("folder.txt"));
  EXPECT_THROW(ReadSlideListFile(dir.filePath("folder.txt")), EFOpenError);

  // A list of many megabytes in every coding reads whole and in order, however
  // its lines fall; a line longer than any path, even one of megabytes, names
  // no file; and a byte that is no UTF-8 far into the list makes the whole of
  // it 8-bit text.
  QStringList names;
  for (int i = 0; i < 60000; ++i) names << QStringLiteral("/p/\u00e4%1.png").arg(i, 30, 10, QChar(u'0'));
  const QString longList = names.mid(0, 30000).join(u'\n') + u'\n' + QString(3 << 20, u'x') + ".png\r\n" +
                           names.mid(30000).join(QStringLiteral("\r\n"));
  QByteArray be = lnvtest::Utf16LE(longList, false);
  for (qsizetype i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
  const struct {
    const char* name;
    QByteArray bytes;
  } codings[] = {
      {"utf8.lnvp", lnvtest::Utf8(longList)},
      {"utf8-marked.lnvp", lnvtest::Utf8(longList, true)},
      {"utf16le.lnvp", lnvtest::Utf16LE(longList)},
      {"utf16be.lnvp", QByteArray("\xFE\xFF", 2) + be},
  };
  for (const auto& c : codings) {
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    lnvtest::WriteBytes(path, c.bytes);
    EXPECT_EQ(ReadSlideListFile(path), names) << c.name;
  }
  const QString eightBit = dir.filePath("eight-bit.lnvp");
  lnvtest::WriteBytes(eightBit, lnvtest::Utf8(longList) + "\n/p/\xe4.png\n");
  const QStringList read = ReadSlideListFile(eightBit);
  ASSERT_EQ(read.size(), names.size() + 1);
  EXPECT_EQ(read.front(), QString::fromLatin1(lnvtest::Utf8(names.front())));
  EXPECT_EQ(read.back(), QStringLiteral("/p/\u00e4.png"));

  // As many pictures as a list may hold, and one more, which is refused;
  // lines that are no pictures do not count.
  QByteArray many;
  for (qsizetype i = 0; i < kMaxSlideListEntries; ++i) many += "a.png\nb.doc\n";
  const QString full = dir.filePath("full.lnvp");
  lnvtest::WriteBytes(full, many);
  EXPECT_EQ(ReadSlideListFile(full).size(), kMaxSlideListEntries);
  lnvtest::WriteBytes(full, many + "c.png\n");
  try {
    ReadSlideListFile(full);
    ADD_FAILURE() << "a list of more pictures than it may hold was read";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Failure, EFOpenError::foTooManyEntries);
    EXPECT_TRUE(QString::fromStdString(e.what()).endsWith("The list holds more than 1,000,000 pictures.")) << e.what();
  }
}

}  // namespace
