// The settings store: defaults, value kinds, the Duration rule, damaged files
// and failed saves, all through the registry-export file.
#include "app/Settings.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace lnv;

namespace {

// Keys of the parsed map join the registry path with forward slashes, while the file text uses
// backslashes. The trailing slash lets a value name be appended directly.
const QString kOptions = QStringLiteral("HKEY_CURRENT_USER/Software/Velmorra/Lanternova/Options/");

// The settings under test are globals that outlive a test, so each test gets its own temporary
// store and takes its starting values from LoadSettings. Dialogs go to a hook that collects their
// texts, so nothing waits for a user and a test can also check that nothing was shown.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    file = dir.filePath(QStringLiteral("Lanternova.reg"));
    SetSettingsFileForTesting(file);
    SetDialogHookForTesting([this](TDialogKind, const QString& text) {
      messages << text;
      return int(mrOk);
    });
  }
  void TearDown() override {
    SetSettingsFileForTesting(QString());
    // The hook captures this, so it must be gone before the fixture is destroyed; a later dialog
    // would otherwise append to a dead list.
    SetDialogHookForTesting({});
  }

  // A store file holding the given value lines in the Options section.
  void WriteStore(const QString& valueLines, bool utf16 = true) {
    // The caller's lines follow the section header unchanged, so they must bring their own
    // registry escapes and line ends.
    const QString text = QStringLiteral(
                             "Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Velmorra\\Lanternova\\Options]\r\n") +
                         valueLines;
    // WriteOnly truncates, so each call replaces the whole store, including what the program saved
    // there.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    if (utf16)
      f.write(QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(text));
    else
      f.write(text.toUtf8());
  }

  // Parses the file directly instead of through QSettings, so the result is what is on disk and
  // not what a cache holds. If the open fails the test is marked failed and continues with the map
  // as it is.
  QSettings::SettingsMap ReadStore() {
    QSettings::SettingsMap map;
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    ReadRegistryText(f, map);
    return map;
  }

  // A missing name gives an invalid variant. In Qt 6 a text and a number never compare equal as
  // variants, so comparing with QVariant(3000) or a string variant checks the stored kind along
  // with the value.
  QVariant Stored(const QSettings::SettingsMap& map, const char* name) {
    return map.value(kOptions + QLatin1String(name));
  }

  // Removed with its contents when the fixture is destroyed, so a test need not delete the files
  // it puts here.
  QTemporaryDir dir;
  QString file;
  QStringList messages;
};

TEST_F(SettingsTest, FirstStartTakesDefaultsCreatesStoreAndSavesThirtyThreeValues) {
  ASSERT_FALSE(QFile::exists(file));
  LoadSettings();
  EXPECT_TRUE(QFile::exists(file)) << "opening the store creates it";
  // Loading creates the file but writes no defaults into it; the values arrive with SaveSettings
  // below.
  EXPECT_TRUE(ReadStore().isEmpty());

  EXPECT_TRUE(Repeat);
  EXPECT_TRUE(Forward);
  EXPECT_FALSE(Revers);
  EXPECT_FALSE(Random);
  EXPECT_EQ(Effect, 0);
  EXPECT_EQ(Duration, 1000);
  EXPECT_FALSE(Timed);
  EXPECT_EQ(ShowDelay, 3000);
  EXPECT_TRUE(Reduce);
  EXPECT_FALSE(Enlarge);
  EXPECT_EQ(BackgroundColor, 0xFFDFBF);
  EXPECT_EQ(BackgroundColor2, 0xFF8000);
  EXPECT_EQ(ThumbWidth, 5);
  EXPECT_EQ(ThumbHeight, 3);
  EXPECT_FALSE(BackgroundImage);
  EXPECT_EQ(BackgroundImageMode, 0);
  EXPECT_EQ(BackgroundImageFile, ProgramFolder() + QStringLiteral("back4.jpg"));
  EXPECT_EQ(Language, QStringLiteral("English.lng"));
  EXPECT_FALSE(InfoIniError);
  EXPECT_TRUE(EnableTransition);
  EXPECT_FALSE(IncludeSubfolders);
  EXPECT_EQ(FileFilter, 0);
  EXPECT_EQ(LastFolder, ProgramFolder());
  EXPECT_EQ(SortFiles, 0);
  EXPECT_EQ(file_mask, QStringLiteral("*.*"));
  EXPECT_FALSE(AutoOpenFolder);
  EXPECT_EQ(AutoFolder, QString());
  EXPECT_TRUE(ShowThePromptBar);
  EXPECT_EQ(ToolbarPos, 0);
  EXPECT_EQ(WindowState, 0);
  EXPECT_EQ(WindowWidth, 0);
  EXPECT_EQ(WindowHeight, 0);
  EXPECT_EQ(WindowLeft, 0);
  EXPECT_EQ(WindowTop, 0);

  SaveSettings();
  const auto map = ReadStore();
  // The 34 settings checked above, less InfoIniError, which is read but not saved.
  EXPECT_EQ(map.size(), 33);
  EXPECT_FALSE(map.contains(kOptions + QStringLiteral("Info Ini Error")));
  // Bools are text, ints numbers, texts strings.
  EXPECT_EQ(Stored(map, "Repeat"), QVariant(QStringLiteral("1")));
  EXPECT_EQ(Stored(map, "Revers"), QVariant(QStringLiteral("0")));
  EXPECT_EQ(Stored(map, "Show the Prompt Bar"), QVariant(QStringLiteral("1")));
  EXPECT_EQ(Stored(map, "ShowDelay"), QVariant(3000));
  EXPECT_EQ(Stored(map, "BackgroundColor"), QVariant(0xFFDFBF));
  EXPECT_EQ(Stored(map, "file_mask"), QVariant(QStringLiteral("*.*")));
  // Comparing with an empty string could not tell stored from missing as clearly; the type shows
  // that the empty text was really written.
  EXPECT_EQ(Stored(map, "AutoFolder").typeId(), QMetaType::QString);
  EXPECT_TRUE(messages.isEmpty());
}

// Stored values from 1 to 99 are multiplied by 100 on load: 50 becomes 5000 and is saved as 5000.
// The smallest result, 1 * 100 = 100, already lies outside the range, so a second start cannot
// scale it again.
TEST_F(SettingsTest, DurationOfOneToNinetyNineIsTakenAsTenthsOfASecondOnce) {
  // Zero and below stay as they are: scaled at every start, -1 would grow
  // to -100, -10,000 and on until it wrapped to days.
  const struct {
    int stored, read;
  } cases[] = {{50, 5000}, {1, 100}, {99, 9900}, {100, 100}, {0, 0}, {-1, -1}, {-5, -5}, {1000, 1000},
               {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}};
  for (const auto& c : cases) {
    // A dword is eight hex digits of the unsigned bit pattern: -1 is written as ffffffff and -5 as
    // fffffffb, and the reader has to turn them back into signed numbers.
    WriteStore(QStringLiteral("\"Duration\"=dword:%1\r\n").arg(uint32_t(c.stored), 8, 16, QLatin1Char('0')));
    // One start would only show the scaling. The second and third load what the previous save
    // wrote, so scaling that repeats would show up here.
    for (int start = 1; start <= 3; ++start) {
      LoadSettings();
      EXPECT_EQ(Duration, c.read) << "stored " << c.stored << ", start " << start;
      SaveSettings();
      EXPECT_EQ(Stored(ReadStore(), "Duration"), QVariant(c.read)) << "stored " << c.stored << ", start " << start;
    }
  }
}

TEST_F(SettingsTest, ALoneSurrogateCostsNoOtherSetting) {
  // A text with an unpaired UTF-16 unit among good values: a UTF-16 slide list
  // can name such a file, and it is then stored as the last picture shown.
  const QString odd = QStringLiteral("/pictures/a") + QChar(0xD83D) + QStringLiteral("b.jpg");
  const QString text = QStringLiteral(
                           "Windows Registry Editor Version 5.00\r\n\r\n"
                           "[HKEY_CURRENT_USER\\Software\\Velmorra\\Lanternova\\Options]\r\n"
                           "\"ShowDelay\"=dword:00001388\r\n"
                           "\"AutoFolder\"=\"") +
                       odd + QStringLiteral("\"\r\n\"Language\"=\"Deutsch.lng\"\r\n\"Repeat\"=\"0\"\r\n");
  // The bytes are built by hand, low byte first after the byte order mark, because an encoder
  // would replace the unpaired unit instead of writing it. 0xD83D goes out as 3D D8.
  QByteArray bytes("\xFF\xFE", 2);
  for (QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  LoadSettings();
  EXPECT_EQ(ShowDelay, 5000);
  EXPECT_EQ(Language, QStringLiteral("Deutsch.lng"));
  EXPECT_FALSE(Repeat);
  EXPECT_EQ(AutoFolder, odd);

  // Saved and read again, from a copy: QSettings keeps a file it has just
  // written in its cache.
  const QString saved[] = {odd, QStringLiteral("tail") + QChar(0xDC00), QChar(0xDBFF) + QStringLiteral("\r\nhead")};
  // The unpaired unit stands in the middle, at the end, and at the start before a line break, so
  // it is tried next to ordinary characters, the end of the text and a control character.
  for (const QString& value : saved) {
    AutoFolder = value;
    ShowDelay = 4500;
    SaveSettings();
    // The name is made from the text's length: 17, 5 and 7 here. QFile::copy does not overwrite,
    // so a further value needs a length of its own.
    const QString copy = dir.filePath(QStringLiteral("copy%1.reg").arg(int(value.size())));
    ASSERT_TRUE(QFile::copy(file, copy));
    SetSettingsFileForTesting(copy);
    // Cleared so that the values checked below can only have come from the copy.
    AutoFolder.clear();
    ShowDelay = 0;
    LoadSettings();
    EXPECT_EQ(AutoFolder, value);
    EXPECT_EQ(ShowDelay, 4500);
    EXPECT_EQ(Language, QStringLiteral("Deutsch.lng"));
    // The next round must save to the original again, and the check after the loop reads that
    // file.
    SetSettingsFileForTesting(file);
  }
  // What is written is UTF-16 text that any reader takes whole.
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // A strict decoder reports an unpaired surrogate as an error. The file can only pass if such a
  // text is written as hex bytes, which is what the hex(1) check below looks for.
  QStringDecoder strict(QStringConverter::Utf16);
  const QString decoded = strict(written.readAll());
  EXPECT_FALSE(strict.hasError());
  EXPECT_TRUE(decoded.contains(QStringLiteral("\"AutoFolder\"=hex(1):")));
}

TEST_F(SettingsTest, ValueKindsReadAndWriteBack) {
  WriteStore(QStringLiteral(
      "\"Repeat\"=dword:00000000\r\n"   // bool as a number
      "\"Forward\"=\"0\"\r\n"
      "\"Revers\"=\"2\"\r\n"            // any non-zero text number is true
      "\"Random\"=\"yes\"\r\n"          // no number: the default
      "\"Reduce\"=\"no\"\r\n"
      "\"Timed\"=dword:00000001\r\n"
      "\"ShowDelay\"=\"4000\"\r\n"      // int kept as text
      "\"Effect\"=dword:0000000c\r\n"
      "\"SortFiles\"=\"1x\"\r\n"        // not a number: the default
      "\"ThumbWidth\"=dword:00000007\r\n"
      "\"BackgroundColor\"=dword:ffffffff\r\n"));
  LoadSettings();
  EXPECT_FALSE(Repeat);
  EXPECT_FALSE(Forward);
  EXPECT_TRUE(Revers);
  // Neither "yes" nor "no" is a number, so both fall back to the defaults, which happen to be the
  // opposite of the words: Random stays false and Reduce stays true.
  EXPECT_FALSE(Random);
  EXPECT_TRUE(Reduce);
  EXPECT_TRUE(Timed);
  EXPECT_EQ(ShowDelay, 4000);
  EXPECT_EQ(Effect, 12);
  EXPECT_EQ(SortFiles, 0);
  EXPECT_EQ(ThumbWidth, 7);
  // The dword ffffffff is read as a signed 32-bit number, and the save further down writes it back
  // as the same -1.
  EXPECT_EQ(BackgroundColor, -1);

  ShowDelay = 4500;
  SaveSettings();
  const auto map = ReadStore();
  EXPECT_EQ(Stored(map, "Repeat"), QVariant(QStringLiteral("0"))) << "a bool is always written as text";
  EXPECT_EQ(Stored(map, "Timed"), QVariant(QStringLiteral("1")));
  EXPECT_EQ(Stored(map, "ShowDelay"), QVariant(QStringLiteral("4500"))) << "an int stored as text stays text";
  EXPECT_EQ(Stored(map, "Effect"), QVariant(12));
  // The unreadable "1x" was replaced by the default 0, but the value keeps its text kind, as
  // ShowDelay does.
  EXPECT_EQ(Stored(map, "SortFiles"), QVariant(QStringLiteral("0")));
  EXPECT_EQ(Stored(map, "ThumbWidth"), QVariant(7)) << "a value the program never changes survives";
  EXPECT_EQ(Stored(map, "BackgroundColor"), QVariant(-1));
}

TEST_F(SettingsTest, EmptyTextIsKeptButMissingTextTakesItsDefault) {
  // Two levels of escaping: the file holds doubled backslashes and backslash-quote pairs, which
  // the reader reduces to single ones.
  WriteStore(QStringLiteral("\"Language\"=\"\"\r\n\"AutoFolder\"=\"C:\\\\pics\\\\a \\\"b\\\".jpg\"\r\n"));
  LoadSettings();
  EXPECT_EQ(Language, QString());
  EXPECT_EQ(file_mask, QStringLiteral("*.*"));
  EXPECT_EQ(AutoFolder, QStringLiteral("C:\\pics\\a \"b\".jpg"));
  SaveSettings();
  LoadSettings();
  EXPECT_EQ(Language, QString());
  EXPECT_EQ(AutoFolder, QStringLiteral("C:\\pics\\a \"b\".jpg"));

  // With the file gone the name is missing rather than empty, and only then does the default
  // language return.
  QFile::remove(file);
  LoadSettings();
  EXPECT_EQ(Language, QStringLiteral("English.lng"));
}

TEST_F(SettingsTest, AStoreWrittenByHandWhileTheProgramRunsIsReadAndKept) {
  WriteStore(QStringLiteral("\"ShowDelay\"=dword:000003e8\r\n"));
  LoadSettings();
  EXPECT_EQ(ShowDelay, 1000);
  // Another program writes the file: a value of the same length, and one of its own.
  WriteStore(QStringLiteral("\"ShowDelay\"=dword:000007d0\r\n\"Other\"=\"kept\"\r\n"));
  LoadSettings();
  EXPECT_EQ(ShowDelay, 2000);
  // This text has the same length as the one before, so a change judged by file size alone would
  // be missed. The save must merge into the new file: Other survives, while ShowDelay goes from
  // 3000 back to the 2000 still held in memory.
  WriteStore(QStringLiteral("\"ShowDelay\"=dword:00000bb8\r\n\"Other\"=\"kept\"\r\n"));
  Repeat = false;
  SaveSettings();
  const QSettings::SettingsMap map = ReadStore();
  EXPECT_EQ(Stored(map, "Other"), QVariant(QStringLiteral("kept")));
  EXPECT_EQ(Stored(map, "Repeat"), QVariant(QStringLiteral("0")));
  LoadSettings();
  EXPECT_EQ(ShowDelay, 2000) << "the save wrote the program's own value";
}

TEST_F(SettingsTest, NamesCompareWithoutRegardToCaseAndPlainUtf8Reads) {
  WriteStore(QStringLiteral("\"REPEAT\"=\"0\"\r\n\"showdelay\"=dword:000003e8\r\n"), /*utf16=*/false);
  LoadSettings();
  EXPECT_FALSE(Repeat);
  EXPECT_EQ(ShowDelay, 1000);
}

TEST_F(SettingsTest, DamagedStoreGivesDefaultsAndIsRewrittenWhole) {
  // Raw bytes where a number or a text is read, a dword read as text, broken
  // lines: each such value takes its default and the rest still reads.
  WriteStore(QStringLiteral(
      "\"ShowDelay\"=hex:01,02,03\r\n"
      "\"Language\"=dword:00000001\r\n"
      "\"Duration\"=dword:zz\r\n"
      "\"Effect\"=\"7\r\n"
      "garbage line \x01\x02\r\n"
      "\"Timed\"=\"1\"\r\n"
      "\"Extra\"=hex(7):61,00,00,00,00,00\r\n"));
  LoadSettings();
  EXPECT_EQ(ShowDelay, 3000);
  EXPECT_EQ(Language, QStringLiteral("English.lng"));
  EXPECT_EQ(Duration, 1000);
  EXPECT_EQ(Effect, 0);
  EXPECT_TRUE(Timed);
  SaveSettings();
  const auto map = ReadStore();
  EXPECT_EQ(Stored(map, "ShowDelay"), QVariant(3000)) << "an unreadable value is replaced at the save";
  // The length 6 is passed explicitly because the literal contains zero bytes; without it the
  // array would end after the first letter.
  EXPECT_EQ(Stored(map, "Extra").value<TRegRawValue>(), (TRegRawValue{7, QByteArray("a\0\0\0\0\0", 6)}))
      << "a value of another kind is kept as it was";
  EXPECT_TRUE(messages.isEmpty());

  // Not a registry export at all.
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Starts with a UTF-16 byte order mark but holds 7 + 300 = 307 bytes, an odd number, so the last
  // unit is incomplete. The load must still finish with the defaults.
  f.write(QByteArray("\xFF\xFE\x00\xD8\x00\xD8\x01", 7) + QByteArray(300, '\x9C'));
  f.close();
  LoadSettings();
  EXPECT_EQ(ShowDelay, 3000);
  EXPECT_TRUE(Repeat);
}

TEST_F(SettingsTest, FailedSaveIsReportedOnlyWithInfoIniError) {
  // A store whose folder cannot be made: a plain file stands in its way.
  QFile blocker(dir.filePath(QStringLiteral("blocker")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The path runs through a plain file, so creating the folder fails even for a privileged user,
  // whom missing permissions would not stop.
  SetSettingsFileForTesting(dir.filePath(QStringLiteral("blocker/sub/Lanternova.reg")));
  LoadSettings();
  EXPECT_TRUE(messages.isEmpty()) << "reading a store that cannot be opened is silent";

  InfoIniError = false;
  SaveSettings();
  EXPECT_TRUE(messages.isEmpty());
  // The same failed save as before, now with the flag set; the single message expected below also
  // shows that the first one was silent.
  InfoIniError = true;
  SaveSettings();
  EXPECT_EQ(messages, QStringList{QStringLiteral("Error saving INI data")});
}

// Each entry of a folder as lstat sees it, with a link's target and a node's
// device numbers: what would change if anything were put in an entry's place.
std::string Entries(const QString& folder) {
  QStringList entries;
  // QDir leaves FIFOs, device nodes and broken links out of the list unless System is given, and
  // those are the entries under test. The default sort by name keeps two snapshots comparable.
  for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    const QString path = folder + u'/' + name;
    struct stat st {};
    // lstat describes the link itself. With stat, a link replaced by a regular file could look
    // unchanged, and a broken link would fail.
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    entries << QStringLiteral("%1 %2 %3:%4 %5")
                   .arg(name)
                   .arg(st.st_mode & S_IFMT, 0, 8)
                   .arg(major(st.st_rdev))
                   .arg(minor(st.st_rdev))
                   .arg(QFile::symLinkTarget(path));
  }
  return entries.join(u'\n').toStdString();
}

// Opens a FIFO's writing end whenever anyone has it open to read, which lets a
// reader that waits there go on, and counts such readers.
class TFifoWatch {
 public:
  explicit TFifoWatch(const QString& fifo)
      : fThread([this, path = QFile::encodeName(fifo)] {
          while (!fStop) {
            // Opening a FIFO for writing without blocking fails while nobody reads it, so a valid
            // descriptor means there is a reader. One that blocks in its own open stays there
            // until a writer comes, so polling once a millisecond still finds it.
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
              // A reader that keeps the FIFO open can be counted in several rounds, so the number
              // tells none from some, not how many.
              ++fReaders;
              ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~TFifoWatch() {
    // The flag ends the loop and join waits for it; destroying a thread that is still joinable
    // would terminate the program.
    fStop = true;
    fThread.join();
  }
  int Readers() const { return fReaders; }

 private:
  std::atomic<bool> fStop{false};
  std::atomic<int> fReaders{0};
  // Declared last because members are initialised in order: the thread starts at once and uses
  // both atomics above.
  std::thread fThread;
};

TEST_F(SettingsTest, AStoreThatIsNoRegularFileIsLeftAsItWas) {
  enum TKind { kLinkToNode, kFifo, kLinkToFifo, kLinkToNothing };
  const struct {
    const char* what;
    TKind kind;
  } cases[] = {
      {"a link to a device node", kLinkToNode},
      {"a FIFO", kFifo},
      {"a link to a FIFO", kLinkToFifo},
      {"a link that leads nowhere", kLinkToNothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = dir.filePath(QString::fromLatin1(c.what).replace(u' ', u'-'));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString store = folder + QStringLiteral("/Lanternova.reg");
    const QString node = folder + QStringLiteral("/node");
    // In the plain FIFO case the store path is itself the FIFO; in the others the store is a link
    // and the node lies beside it.
    const QString fifoOrNode = c.kind == kFifo ? store : node;
    const QByteArray nodeName = QFile::encodeName(fifoOrNode);
    // Tells whether a FIFO has to be made. It starts false only for the dangling link, and the
    // device case turns it back to false when mknod succeeds, which usually needs privileges.
    bool fifo = c.kind != kLinkToNothing;
    // The null device's numbers, where the test may make a node; else a FIFO stands in.
    if (c.kind == kLinkToNode) fifo = ::mknod(nodeName.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0;
    if (fifo) {
      ASSERT_EQ(::mkfifo(nodeName.constData(), 0600), 0);
    }
    if (c.kind != kFifo) {
      ASSERT_TRUE(QFile::link(node, store));
    }
    const std::string before = Entries(folder);
    SetSettingsFileForTesting(store);
    messages.clear();
    {
      // Besides counting, the watch releases a reader that blocks on the FIFO, so a wrong open
      // fails the test instead of hanging it. It ends with this block, before the folder is
      // compared.
      std::unique_ptr<TFifoWatch> watch(fifo ? new TFifoWatch(fifoOrNode) : nullptr);
      // A value that is neither stored nor the default, so the 3000 below proves that the load set
      // it.
      ShowDelay = 1;
      LoadSettings();
      EXPECT_EQ(ShowDelay, 3000) << "the defaults are used";
      // Set after the load because LoadSettings reads this flag as well.
      InfoIniError = true;
      SaveSettings();
      if (watch) {
        EXPECT_EQ(watch->Readers(), 0) << "the FIFO was opened";
      }
    }
    EXPECT_EQ(messages, QStringList{QStringLiteral("Error saving INI data")});
    EXPECT_EQ(Entries(folder), before);
  }
}

TEST_F(SettingsTest, ALinkToARegularFileIsReadAndWrittenThrough) {
  const QString target = dir.filePath(QStringLiteral("elsewhere.reg"));
  WriteStore(QStringLiteral("\"ShowDelay\"=dword:000003e8\r\n"));
  // The store is written under its usual name, then moved away and replaced by a link to its new
  // place.
  ASSERT_TRUE(QFile::rename(file, target));
  ASSERT_TRUE(QFile::link(target, file));
  LoadSettings();
  EXPECT_EQ(ShowDelay, 1000);
  ShowDelay = 2000;
  SaveSettings();
  // A save that renames a new file over the path would replace the link itself; it has to write to
  // the file the link leads to.
  EXPECT_EQ(QFile::symLinkTarget(file), target) << "the link stays";
  EXPECT_EQ(Stored(ReadStore(), "ShowDelay"), QVariant(2000));
  EXPECT_TRUE(messages.isEmpty());
}

// A folder where every write fails as on a full disk: a tiny file system, filled up, when the
// test may mount one; else a limit of nothing on the size of the files this process writes.
class TFullDisk {
 public:
  // Must be constructed before the folder receives files, since a mount hides what was there.
  // Mounting needs privileges; when it fails, Fill falls back to the size limit.
  explicit TFullDisk(const QString& folder) : fFolder(folder) {
    fMounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") == 0;
  }
  ~TFullDisk() {
    // The limit applies to the whole process, so leaving it in place would make later tests fail
    // to write.
    Free();
    // A detached unmount works even while something in the folder is still open, so the temporary
    // folder can be removed afterwards.
    if (fMounted) ::umount2(QFile::encodeName(fFolder).constData(), MNT_DETACH);
  }
  void Fill() {
    if (fMounted) {
      QFile filler(fFolder + QStringLiteral("/filler"));
      ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
      const QByteArray block(4096, 'x');
      // Unbuffered writes report the full disk directly: the loop ends at the first short or
      // failed block, after at most 16 blocks of 4096 bytes in 64k.
      while (filler.write(block) == block.size()) {
      }
      return;
    }
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write just returns an error, as on a full disk.
    fOldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &fOldLimit), 0);
    rlimit none = fOldLimit;
    // Only the soft limit drops to 0. The hard limit stays, so Free can raise the soft one again
    // without privileges.
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    // Set only once the limit is in force, so Free never restores a limit or signal handler that
    // was not saved. Free clears it, which lets the destructor call Free again.
    fLimited = true;
  }
  void Free() {
    if (fMounted) QFile::remove(fFolder + QStringLiteral("/filler"));
    if (!fLimited) return;
    ::setrlimit(RLIMIT_FSIZE, &fOldLimit);
    std::signal(SIGXFSZ, fOldSignal);
    fLimited = false;
  }
  // What the folder holds besides the filler.
  QStringList Files() const {
    // Hidden entries are included so that a temporary file left behind by a failed save would be
    // noticed.
    QStringList names = QDir(fFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("filler"));
    return names;
  }

 private:
  QString fFolder;
  bool fMounted = false;
  bool fLimited = false;
  rlimit fOldLimit{};
  void (*fOldSignal)(int) = SIG_DFL;
};

TEST_F(SettingsTest, AFailedSaveOnAFullDiskLeavesTheStoreAsItWas) {
  const QString folder = dir.filePath(QStringLiteral("disk"));
  ASSERT_TRUE(QDir().mkpath(folder));
  TFullDisk disk(folder);
  file = folder + QStringLiteral("/Lanternova.reg");
  SetSettingsFileForTesting(file);

  // The first start and the first save on a full disk leave no file at all.
  disk.Fill();
  LoadSettings();
  ShowDelay = 1234;
  InfoIniError = true;
  SaveSettings();
  // Room is made before the checks, as the fallback limit would also stop the test program from
  // writing its own files.
  disk.Free();
  EXPECT_EQ(disk.Files(), QStringList{});
  EXPECT_EQ(messages, QStringList{QStringLiteral("Error saving INI data")});

  // With room a save succeeds; on a full disk again the next one leaves it as it was.
  LoadSettings();
  ShowDelay = 1234;
  SaveSettings();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray saved = f.readAll();
  f.close();
  // Guards the comparison below, which would prove nothing if the first save had left an empty
  // file.
  ASSERT_TRUE(saved.size() > 100);
  disk.Fill();
  ShowDelay = 5678;
  InfoIniError = true;
  SaveSettings();
  disk.Free();
  // Opened anew by name, so a file put in the old one's place would be read here too.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), saved);
  EXPECT_EQ(disk.Files(), QStringList{QStringLiteral("Lanternova.reg")});
  // One message from each failed save; the successful one between them adds none.
  EXPECT_EQ(messages.size(), 2);
}

TEST_F(SettingsTest, InfoIniErrorIsReadButNeverWritten) {
  WriteStore(QStringLiteral("\"Info Ini Error\"=\"1\"\r\n"));
  LoadSettings();
  EXPECT_TRUE(InfoIniError);
  InfoIniError = false;
  SaveSettings();
  // The program holds false by now, yet the store still says 1: a save leaves alone the names it
  // does not write.
  EXPECT_EQ(Stored(ReadStore(), "Info Ini Error"), QVariant(QStringLiteral("1")));
}

TEST(RegistryText, WriterAndReaderAgreeOnEveryKind) {
  QSettings::SettingsMap map;
  const QString k = QStringLiteral("HKEY_CURRENT_USER/Software/X/");
  map[k + QStringLiteral("plain")] = QStringLiteral("a \"quoted\" C:\\path\\ text");
  map[k + QStringLiteral("lines")] = QStringLiteral("two\r\nlines");
  map[k + QStringLiteral("unicode")] = QStringLiteral("Gr\u00FC\u00DFe \u6F22");
  map[k + QStringLiteral("num")] = -2;
  map[k + QStringLiteral("bytes")] = QVariant::fromValue(TRegRawValue{3, QByteArray(100, '\x5A')});
  // The slash in the name places this value in a subkey, so the text has to carry more than one
  // key section.
  map[k + QStringLiteral("Sub/quad")] = QVariant::fromValue(TRegRawValue{11, QByteArray(8, '\x01')});
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  ASSERT_TRUE(WriteRegistryText(buf, map));
  // Closing and reopening puts the buffer back at its start for reading.
  buf.close();
  buf.open(QIODevice::ReadOnly);
  QSettings::SettingsMap back;
  ASSERT_TRUE(ReadRegistryText(buf, back));
  // Equal sizes, together with the lookup of every written key below, rule out extra values in
  // what was read back.
  EXPECT_EQ(back.size(), map.size());
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    EXPECT_EQ(back.value(it.key()), it.value()) << qPrintable(it.key());
    // Checked separately because variants holding different number types can compare equal.
    EXPECT_EQ(back.value(it.key()).userType(), it.value().userType()) << qPrintable(it.key());
  }
}

}  // namespace
