// The program started as a user starts it, as a process of its own: it comes
// up with every kind of picture named on its command line, however its
// threads happen to race, and a scripted show that has nothing to show ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

const QString kProgram = QStringLiteral(LNV_PROGRAM_DIR "/lanternova");

// A home of its own for each run, with a store that turns Repeat off so that
// "/exit" ends the show at the end of its list.
class TRun {
 public:
  explicit TRun(const QString& root) : fRoot(root) {
    QDir().mkpath(fRoot + "/config/Velmorra");
    QDir().mkpath(fRoot + "/home");
    QFile store(StorePath());
    EXPECT_TRUE(store.open(QIODevice::WriteOnly));
    store.write("Windows Registry Editor Version 5.00\r\n\r\n"
                "[HKEY_CURRENT_USER\\Software\\Velmorra\\Lanternova\\Options]\r\n"
                "\"Repeat\"=dword:00000000\r\n");
  }
  void Start(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", fRoot + "/config");
    env.insert("HOME", fRoot + "/home");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    fProcess.setProcessEnvironment(env);
    fProcess.start(kProgram, args);
  }
  // Waits as long as it takes: a run that never ends is ended by the test's own time limit.
  bool Ended() { return fProcess.waitForFinished(-1) && fProcess.exitStatus() == QProcess::NormalExit; }
  int ExitCode() const { return fProcess.exitCode(); }
  QString Errors() { return QString::fromLocal8Bit(fProcess.readAllStandardError()); }
  // What the program wrote into its store at the close.
  QString Stored() const {
    QFile f(StorePath());
    if (!f.open(QIODevice::ReadOnly)) return QString();
    const QByteArray bytes = f.readAll();
    if (!bytes.startsWith("\xFF\xFE")) return QString::fromUtf8(bytes);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  }

 private:
  QString StorePath() const { return fRoot + "/config/Velmorra/Lanternova.reg"; }
  QString fRoot;
  QProcess fProcess;
};

// Where the store names the picture last shown: the picture came up.
QString StoredPath(const QString& path) {
  QString s = path;
  return s.replace(u'\\', QStringLiteral("\\\\"));
}

TEST(ProgramRuns, EveryKindOfPictureNamedOnTheCommandLineComesUp) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The formats that Qt's readers decode, whose plugins the start loads.
  const char* const pictures[] = {"quad.bmp", "quad.gif", "quad.ico", "quad.cur", "quad.ppm", "quad.tif", "quad.png"};
  constexpr int kStartsEach = 8;
  constexpr int kAtOnce = 4;
  struct TStart {
    QString picture;
    std::unique_ptr<TRun> run;
  };
  std::vector<TStart> starts;
  for (const char* name : pictures) {
    // One picture alone in its folder: the show ends after it.
    const QString folder = dir.filePath(QString::fromLatin1(name).replace(u'.', u'-'));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString picture = folder + u'/' + QLatin1String(name);
    ASSERT_TRUE(QFile::copy(QStringLiteral(LNV_TEST_DATA "/pictures/") + QLatin1String(name), picture));
    for (int i = 0; i < kStartsEach; ++i)
      starts.push_back({picture, std::make_unique<TRun>(dir.filePath(QStringLiteral("run-%1-%2").arg(name).arg(i)))});
  }
  int cameUp = 0;
  for (size_t first = 0; first < starts.size(); first += kAtOnce) {
    const size_t end = std::min(starts.size(), first + kAtOnce);
    for (size_t i = first; i < end; ++i) starts[i].run->Start({starts[i].picture, "/start", "/exit", "/showdelay=100"});
    for (size_t i = first; i < end; ++i) {
      TRun& run = *starts[i].run;
      SCOPED_TRACE(starts[i].picture.toStdString());
      ASSERT_TRUE(run.Ended()) << "crashed: " << run.Errors().toStdString();
      const QString errors = run.Errors();
      EXPECT_EQ(run.ExitCode(), 0) << errors.toStdString();
      EXPECT_FALSE(errors.contains("not created in the main() thread")) << errors.toStdString();
      const bool shown = run.Stored().contains("\"AutoFolder\"=\"" + StoredPath(starts[i].picture) + "\"");
      EXPECT_TRUE(shown) << "the picture did not come up";
      cameUp += shown;
    }
  }
  EXPECT_EQ(cameUp, int(starts.size()));
}

TEST(ProgramRuns, AScriptedShowWithNothingToShowEnds) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString empty = dir.filePath("empty"), fifoOnly = dir.filePath("fifo-only");
  ASSERT_TRUE(QDir().mkpath(empty));
  ASSERT_TRUE(QDir().mkpath(fifoOnly));
  // Nothing ever writes into it: the show must neither wait for it nor wait for ever.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifoOnly + "/pipe.jpg").constData(), 0600), 0);
  for (const QString& folder : {empty, fifoOnly}) {
    SCOPED_TRACE(folder.toStdString());
    TRun run(dir.filePath("run-" + QDir(folder).dirName()));
    run.Start({folder, "/start", "/exit"});
    ASSERT_TRUE(run.Ended()) << run.Errors().toStdString();
    EXPECT_EQ(run.ExitCode(), 0) << run.Errors().toStdString();
    EXPECT_TRUE(run.Stored().contains("\"Timed\"=\"0\"")) << "the show stopped at its end";
  }
}

}  // namespace
