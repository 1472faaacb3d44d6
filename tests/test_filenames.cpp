// File names of every legal kind through the show: double quotes among blanks
// and commas, a line break, and bytes that are not UTF-8, from the file system
// and the command line into the list, to the loader, the caption, a turn, the
// sort and Delete, and back to exactly the file they came from.
#include "app/FormMain.h"
#include "app/PictureList.h"
#include "app/Settings.h"
#include "app/SlideShow.h"
#include "imaging/ImgIO.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FolderControls.h"
#include "platform/SysUtils.h"
#include "tests/support/LangSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <functional>

#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lnv;

namespace {

QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

// ---------------------------------------------------------------- the pair

TEST(FileNameBytes, EveryNameComesBackAsItsBytes) {
  const struct {
    QByteArray bytes;
    const char16_t* text;  // what it reads as
  } cases[] = {
      {"plain.jpg", u"plain.jpg"},
      {"caf\xc3\xa9 \xe2\x82\xac.png", u"caf\u00e9 \u20ac.png"},
      {"emoji-\xf0\x9f\x92\x80.png", u"emoji-\U0001F480.png"},
      // A lone Latin-1 byte, a byte that never begins UTF-8, a cut sequence.
      {"latin1-\xe9\xff.bmp", u"latin1-\xdce9\xdcff.bmp"},
      {"cut-\xe2\x82.png", u"cut-\xdce2\xdc82.png"},
      // An overlong form and an encoded surrogate are no UTF-8 either.
      {"over-\xc0\xaf.png", u"over-\xdcc0\xdcaf.png"},
      {"sur-\xed\xa0\x80.png", u"sur-\xdced\xdca0\xdc80.png"},
      // A valid pair right before an escaped byte: its low half is no stand-in.
      {"\xf0\x9f\x92\x80\x80", u"\U0001F480\xdc80"},
      // A byte-order mark is part of the name.
      {"\xef\xbb\xbf" "bom.png", u"\ufeffbom.png"},
  };
  for (const auto& c : cases) {
    const QString text = DecodeFileName(c.bytes);
    EXPECT_EQ(text, QStringView(c.text).toString()) << Hex(c.bytes).toStdString();
    EXPECT_EQ(EncodeFileName(text), c.bytes) << Hex(c.bytes).toStdString();
  }
  // Shown, each stand-in is a replacement mark; real characters stay.
  EXPECT_EQ(DisplayFileName(DecodeFileName("latin1-\xe9\xff.bmp")), QString::fromUtf16(u"latin1-\ufffd\ufffd.bmp"));
  EXPECT_EQ(DisplayFileName(DecodeFileName("\xf0\x9f\x92\x80\x80")), QString::fromUtf16(u"\U0001F480\ufffd"));

  // Qt's own arguments are left to Qt; the rest keep their bytes.
  char a0[] = "lanternova", a1[] = "/pics/latin1-\xe9.bmp", a2[] = "/exit";
  char* argv[] = {a0, a1, a2, nullptr};
  const QStringList args = CommandLineArguments(3, argv);
  ASSERT_EQ(args.size(), 2);
  EXPECT_EQ(EncodeFileName(args[0]), QByteArray(a1));
  EXPECT_EQ(args[1], "/exit");
}

// ---------------------------------------------------------------- through the show

// Bytes as the file system holds the names.
const QByteArray kNames[] = {
    "The \"Big\" Day.jpg",             // a quote, with blanks
    "q.j2k,p180,249,100,\".gif",       // a quote after what reads like options
    "comma,separated,\"p90\",5.gif",   // quoted text among commas
    "\"leading quote.png",             // a quote first
    "latin1-\xe9\xff.bmp",             // not UTF-8
    "new\nline.png",                   // a line break
};


class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SetSettingsFileForTesting(dir.filePath("Lanternova.reg"));
    SetDialogHookForTesting([this](TDialogKind, const QString& text) {
      boxes << text;
      return int(mrYes);
    });
    QApplication::setQuitOnLastWindowClosed(false);
    ParamList.clear();
    root = EncodeFileName(dir.filePath("pics"));
    ASSERT_EQ(::mkdir(root.constData(), 0700), 0);
    // Each picture is a PNG whatever its name says: the loader reads by content.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(&png, "PNG"));
    for (const QByteArray& name : kNames) {
      const QByteArray path = root + '/' + name;
      const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      ASSERT_GE(fd, 0) << path.toStdString();
      ASSERT_EQ(::write(fd, png.data().constData(), size_t(png.data().size())), png.data().size());
      ::close(fd);
      paths << DecodeFileName(path);
    }
    file_mask = "*.*";
    IncludeSubfolders = false;
    PictureList.clear();
  }
  void TearDown() override {
    PictureList.clear();
    // Qt cannot remove what it cannot name.
    ::nftw(root.constData(), [](const char* p, const struct stat*, int, FTW*) { return std::remove(p); }, 16,
           FTW_DEPTH | FTW_PHYS);
    SetDialogHookForTesting({});
    SetSettingsFileForTesting(QString());
  }
  static bool OnDisk(const QString& path) {
    struct stat st;
    return ::lstat(EncodeFileName(path).constData(), &st) == 0;
  }
  static QStringList Paths(const QStringList& entries) {
    QStringList out;
    for (const QString& e : entries) out << GetListField(e, 0);
    return out;
  }

  QTemporaryDir dir;
  QByteArray root;
  QStringList paths;  // as the list holds them
  QStringList boxes;
};

TEST_F(FileNames, ScanTurnSortAndLoadKeepEveryPath) {
  QStringList list;
  ScanFolder(DecodeFileName(root), list);
  QStringList found = Paths(list);
  found.sort();
  QStringList expected = paths;
  expected.sort();
  EXPECT_EQ(found, expected);

  for (const QString& entry : list) {
    const QString path = GetListField(entry, 0);
    EXPECT_EQ(ListFields(entry), QStringList{path}) << "no options read from the name " << path.toStdString();
    EXPECT_TRUE(GetFileStatus(path).IsFile) << path.toStdString();
    QString why;
    EXPECT_FALSE(LoadPicture(path, true, true, &why).isNull()) << path.toStdString() << ": " << why.toStdString();
    // A turn written into the entry keeps its path.
    const QString turned = SetListField(entry, 1, QStringLiteral("m90"));
    EXPECT_EQ(ListFields(turned), (QStringList{path, QStringLiteral("m90")})) << turned.toStdString();
  }

  // By name the entries sort by their paths, quoted or not.
  SortPictureList(list, 0);
  QStringList byName = Paths(list);
  const QStringList before = byName;
  std::sort(byName.begin(), byName.end(), [](const QString& a, const QString& b) {
    return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded()) < 0;
  });
  EXPECT_EQ(before, byName);

  // A folder whose own name is not UTF-8 is scanned, and listed in the folder dialog.
  const QByteArray sub = root + "/sub-\xe9";
  ASSERT_EQ(::mkdir(sub.constData(), 0700), 0);
  ASSERT_EQ(::rename((root + '/' + kNames[0]).constData(), (sub + "/inner.png").constData()), 0);
  IncludeSubfolders = true;
  list.clear();
  ScanFolder(DecodeFileName(root), list);
  EXPECT_TRUE(Paths(list).contains(DecodeFileName(sub + "/inner.png")));
  TDirectoryListBox folders;
  ASSERT_TRUE(folders.SetDirectory(DecodeFileName(root)));
  ASSERT_TRUE(lnvtest::WaitFor([&] { return !folders.Reading(); }, 60000));
  int row = -1;
  for (int i = 0; i < folders.count(); ++i)
    if (folders.ItemText(i) == DisplayFileName(DecodeFileName("sub-\xe9"))) row = i;
  ASSERT_GE(row, 0);
  folders.OpenItem(row);
  EXPECT_EQ(EncodeFileName(folders.Directory()), sub);
}

TEST_F(FileNames, SlideListLinesWrittenQuotedReadBackAndPlainLinesKeepTheirMeaning) {
  QByteArray text;
  QList<QStringList> expected;
  for (const QString& path : paths) {
    // A list is text: a name that is not UTF-8 cannot be written into one.
    if (path.contains(QChar(0xDCE9)) || path.contains(u'\n')) continue;
    const QString line = SetListField(PathEntry(path), 1, QStringLiteral("p90"));
    text += line.toUtf8() + "\r\n";
    expected << QStringList{path, QStringLiteral("p90")};
    text += PathEntry(path).toUtf8() + "\n";
    expected << QStringList{path};
  }
  text += "/pics/my holiday, day 1.jpg\n";
  expected << QStringList{QStringLiteral("/pics/my holiday, day 1.jpg")};
  const QString list = dir.filePath("show.lnvp");
  lnvtest::WriteBytes(list, text);
  const QStringList entries = ReadSlideListFile(list);
  ASSERT_EQ(entries.size(), expected.size());
  for (qsizetype i = 0; i < entries.size(); ++i) EXPECT_EQ(ListFields(entries[i]), expected[i]) << entries[i].toStdString();
}

TEST_F(FileNames, AnEightBitListNamesFilesByTheirNamesOnDisk) {
  // The same byte, 0xE9, in a name on disk that is not UTF-8 and in one that is.
  const QByteArray utf8Name = root + "/caf\xc3\xa9.png";
  lnvtest::WriteBytes(DecodeFileName(utf8Name), "x");
  const QByteArray raw = root + "/latin1-\xe9\xff.bmp";
  const QByteArray text = raw + "\r\n\"" + raw + "\",p90\r\n" + root + "/caf\xe9.png\r\n" + root + "/gone-\xe9.png\r\n";
  const QString list = dir.filePath("show.lnvp");
  lnvtest::WriteBytes(list, text);
  const QList<QStringList> expected = {
      {DecodeFileName(raw)},
      {DecodeFileName(raw), QStringLiteral("p90")},
      {DecodeFileName(utf8Name)},
      {QString::fromLatin1(root + "/gone-\xe9.png")},  // no file either way: read as Latin-1
  };
  const QStringList entries = ReadSlideListFile(list);
  ASSERT_EQ(entries.size(), expected.size());
  for (qsizetype i = 0; i < entries.size(); ++i) EXPECT_EQ(ListFields(entries[i]), expected[i]) << i;
}

TEST_F(FileNames, EachIsShownNamedInTheCaptionAndDeleted) {
  TFormMain form;
  ScanFolder(DecodeFileName(root), PictureList);
  ASSERT_EQ(PictureList.size(), qsizetype(std::size(kNames)));
  while (!PictureList.isEmpty()) {
    CurrentIndex = 0;
    const QString path = GetListField(PictureList[0], 0);
    ShowSlide(false);
    const QString caption = PositionCaption(0, PictureList.size(), DisplayFileName(path));
    ASSERT_TRUE(lnvtest::WaitFor([&] { return !ShowPending() && form.windowTitle() == caption; }))
        << form.windowTitle().toStdString() << " for " << caption.toStdString();
    EXPECT_EQ(CurrentFileName, path);
    boxes.clear();
    form.TimerKeyTimer();
    form.FormMainKeyDown(Qt::Key_Delete, {});
    ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
    EXPECT_TRUE(boxes[0].contains(DisplayFileName(path))) << boxes[0].toStdString();
    EXPECT_FALSE(OnDisk(path)) << path.toStdString();
    EXPECT_FALSE(Paths(PictureList).contains(path));
  }
}

TEST_F(FileNames, ANameThatIsNotUtf8OnTheCommandLineOpensItsFolderAtIt) {
  const QString path = paths[4];
  char a0[] = "lanternova";
  QByteArray a1 = EncodeFileName(path);
  char* argv[] = {a0, a1.data(), nullptr};
  ParamList = CommandLineArguments(2, argv);
  TFormMain form;
  form.FormActivate();
  ASSERT_TRUE(lnvtest::WaitFor([] { return !FormMain->ListReading(); }, 60000));
  ASSERT_EQ(PictureList.size(), qsizetype(std::size(kNames)));
  ASSERT_GE(CurrentIndex, 0);
  EXPECT_EQ(GetListField(PictureList[CurrentIndex], 0), path);
  const QString shown = DisplayFileName(path);
  EXPECT_TRUE(shown.contains(QChar::ReplacementCharacter));
  EXPECT_TRUE(lnvtest::WaitFor([&] { return form.windowTitle().endsWith(shown); })) << form.windowTitle().toStdString();
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

}  // namespace
