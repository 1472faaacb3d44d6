// The developer tools run as a user runs them: what they cannot use they refuse,
// with the program's own reasons, and no option is ever taken for a folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

struct TRun {
  int ExitCode = -1;
  QString Out, Err;
};

// Runs a tool in folder and waits for it however long it takes: one that hangs is
// ended by the test run's own time limit.
TRun RunTool(const char* tool, const QStringList& args, const QString& folder) {
  QProcess p;
  p.setWorkingDirectory(folder);
  p.start(QStringLiteral(LNV_PROGRAM_DIR "/") + QLatin1String(tool), args);
  EXPECT_TRUE(p.waitForStarted()) << tool;
  p.closeWriteChannel();
  p.waitForFinished(-1);
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << tool;
  return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
          QString::fromLocal8Bit(p.readAllStandardError())};
}

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(Tools, MakeSamplesTakesNoOptionForAFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    QStringList args;
    int exitCode;
    const char* says;  // in its output or its errors
  } cases[] = {
      {{"--help"}, 0, "usage: make-samples FOLDER"},
      {{"-h"}, 0, "usage: make-samples FOLDER"},
      {{"-x"}, 2, "unknown option -x"},
      {{"--out"}, 2, "unknown option --out"},
      {{}, 2, "usage: make-samples FOLDER"},
      {{"a", "b"}, 2, "usage: make-samples FOLDER"},
  };
  for (const auto& c : cases) {
    const TRun r = RunTool("make-samples", c.args, dir.path());
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    EXPECT_EQ(r.ExitCode, c.exitCode) << r.Err.toStdString();
    EXPECT_TRUE((r.Out + r.Err).contains(QLatin1String(c.says))) << (r.Out + r.Err).toStdString();
    EXPECT_EQ(Entries(dir.path()), QStringList{});
  }
  // A folder whose name begins with "-" is named as a path.
  const TRun r = RunTool("make-samples", {"./-x"}, dir.path());
  EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(Entries(dir.filePath("-x")).size(), 5);
}

TEST(Tools, EffectSheetReadsItsPicturesAsTheProgramDoes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.filePath("pipe.png");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString broken = QStringLiteral(LNV_TEST_DATA "/broken/");
  const struct {
    QString file;
    const char* reason;
  } cases[] = {
      // Nothing ever writes into the FIFO: the tool must not wait for it.
      {fifo, "not a regular file"},
      {broken + "zero-size.gif", "empty picture"},
      {broken + "huge.gif", "picture too large"},
      {broken + "truncated.png", "file ends early"},
      {dir.filePath("missing.png"), "No such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const TRun r = RunTool("effect-sheet", {"--effects", "1", "--source", c.file, "-o", "sheet.png"}, dir.path());
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.contains(QLatin1String(c.reason))) << r.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("sheet.png")));
  }
}

}  // namespace
