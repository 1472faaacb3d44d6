// How long the window stays unanswering when the show moves onto a hostile or
// merely heavy picture: the key press to the caption change, the longest time
// the event loop went without turning meanwhile, and how soon Escape closes
// the window and the program could end. Each file runs in a child process of
// its own, so that its peak memory is its own.
//
// Goal: the window answers again within 0.1 s for every file, and Escape
// closes it within 0.2 s; a file whose data cannot fill the picture it claims
// (the bombs of every format) ends within 0.5 s of the key press at a peak at
// most 64 MB above the junk file's, which is refused from its first bytes.
//
// A second table opens big folders as a user does: Open Folder, then OK on a
// folder of 200,000 files sorted by name and by date, and the folder dialog
// on a folder of 50,000 sub-folders. A timer on the interface thread that
// ticks every 5 ms records the longest time between two of its ticks.
//
// A last table, each row in a child process of its own and watched by the
// same timer: a JPEG 2000 file whose decode cannot be stopped, passed by
// hand 300 ms after the move onto it and left by the timed show; slide lists
// of 200,000 missing files and of 20,000 FIFOs before one picture, put into
// the show as a load does; a list of 44.5 million short lines, refused for
// its count; and the close of a window whose list holds 1,000,000 entries.
// Goal: the window never stalls over a frame (20 ms); the caption names the
// next picture within 0.3 s of the key; every row peaks within 64 MB of the
// program's own (the row of one small picture), except the 255 MB list,
// whose bytes are read.
//
// Usage: responsiveness [--dir DIR] [--only NAME]
//   --dir DIR   makes the files there (those not there yet) and keeps them
//               (default: a temporary folder)
//   --only NAME runs only the file (or the big-folder or last-table row) of
//               that name
//   --kinds DIR runs instead, as the first table does, the files that
//               bench/kinds/make-kinds.py made in DIR
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/responsiveness/Responsiveness.h"

using namespace resp;

namespace {

template <typename T>
struct TChild {
  T result;
  long peakKb = 0;
  double cpuS = 0;  // the child's processor time
  bool ok = false;
};

// Runs this program again with the arguments, one measurement in it.
template <typename T>
TChild<T> Spawn(const char* self, const std::vector<QByteArray>& args) {
  TChild<T> c;
  int pipeFd[2];
  if (pipe(pipeFd) != 0) Die("pipe");
  const pid_t pid = fork();
  if (pid < 0) Die("fork");
  if (pid == 0) {
    dup2(pipeFd[1], 1);
    close(pipeFd[0]);
    std::vector<char*> argv{const_cast<char*>(self)};
    for (const QByteArray& a : args) argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    execv(self, argv.data());
    _exit(127);
  }
  close(pipeFd[1]);
  std::size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&c.result);
  while (got < sizeof c.result) {
    const ssize_t n = read(pipeFd[0], bytes + got, sizeof c.result - got);
    if (n <= 0) break;
    got += std::size_t(n);
  }
  close(pipeFd[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  c.peakKb = usage.ru_maxrss;
  c.cpuS = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  c.ok = got == sizeof c.result;
  return c;
}

QString Ms(double ms) { return ms < 0 ? QStringLiteral("-") : QString::number(ms, 'f', ms < 100 ? 1 : 0); }

// The child's side: one measurement, its result handed back.
[[noreturn]] void RunChild(char** argv, const QString& one, bool escape, const QString& openFolder, int sortFiles,
                           const QString& folderDialog, const QString& row, const QString& rowDir) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "*.warning=false");
  // A child that hangs (a read that never returns on the interface thread)
  // ends, and its row says that the run failed.
  alarm(1200);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  if (!row.isEmpty()) {
    for (const TListRow& r : ListRows())
      if (row == QLatin1String(r.name)) HandBack(r.run(rowDir));
    Die("no such row");
  }
  HandBack(!one.isEmpty()          ? RunOne(one, escape)
           : !openFolder.isEmpty() ? RunOpenFolder(openFolder, sortFiles, escape)
                                   : RunFolderDialog(folderDialog));
}

// One row a file: the show moved onto it, and then Escape 150 ms after the move.
// The second column says what each file is (its claimed size, or its kind).
void FileRows(const char* self, const char* second, const std::vector<std::pair<QString, QString>>& files) {
  std::printf("| file | %s | key handled ms | longest stall ms | caption after ms | what shows | "
              "Escape closes ms | workers end ms | CPU s | peak MB |\n|---|---|---|---|---|---|---|---|---|---|\n",
              second);
  for (const auto& [file, claimed] : files) {
    const QByteArray name = QFile::encodeName(file), shownName = QFile::encodeName(QFileInfo(file).fileName());
    const auto shown = Spawn<TResult>(self, {"--one", name});
    const auto closed = Spawn<TResult>(self, {"--one", name, "--escape"});
    if (!shown.ok || !closed.ok) {
      std::printf("| %s | %s | (the run failed) |\n", shownName.constData(), qPrintable(claimed));
      continue;
    }
    std::printf("| %s | %s | %.1f | %.1f | %.0f | %s | %.1f | %s | %.2f | %.0f |\n", shownName.constData(),
                qPrintable(claimed), shown.result.handler, shown.result.stall, shown.result.caption,
                shown.result.outcome, closed.result.escape,
                closed.result.end < 0 ? "left to the exit" : qPrintable(QString::number(closed.result.end, 'f', 1)),
                std::max(shown.cpuS, closed.cpuS), double(std::max(shown.peakKb, closed.peakKb)) / 1024);
    std::fflush(stdout);
  }
}

void HostileFileTable(const char* self, const QString& dir, const QString& only) {
  MakeFiles(dir);
  std::vector<std::pair<QString, QString>> files;
  for (const TFile& f : HostileFiles())
    if (only.isEmpty() || only == QLatin1String(f.name))
      files.emplace_back(QDir(dir).filePath(QString::fromLatin1(f.name)), QString::fromLatin1(f.claimed));
  FileRows(self, "claimed size", files);
}

// The files that bench/kinds/make-kinds.py wrote, as its list names them.
void KindsTable(const char* self, const QString& dir) {
  QFile list(QDir(dir).filePath(QStringLiteral("kinds.txt")));
  if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) Die("no kinds.txt in the folder");
  std::vector<std::pair<QString, QString>> files;
  while (!list.atEnd()) {
    const QStringList cells = QString::fromUtf8(list.readLine()).trimmed().split(QLatin1Char('\t'));
    if (cells.size() >= 2) files.emplace_back(QDir(dir).filePath(cells[0]), cells[1]);
  }
  FileRows(self, "kind", files);
}

void BigFolderTables(const char* self, const QString& dir, const QString& only) {
  MakeBigFolders(dir);
  const QByteArray files = QFile::encodeName(BigFiles(dir));
  std::printf("\n| big folder | row | longest stall ms | list in after ms | entries | Escape closes ms | "
              "scan ends after ms | peak MB |\n|---|---|---|---|---|---|---|---|\n");
  for (const int sort : {0, 1}) {
    const char* row = sort == 0 ? "files-by-name" : "files-by-date";
    if (!only.isEmpty() && only != QLatin1String(row)) continue;
    const QByteArray s = QByteArray::number(sort);
    const auto opened = Spawn<TResult>(self, {"--open-folder", files, s});
    const auto closed = Spawn<TResult>(self, {"--open-folder", files, s, "--escape"});
    if (!opened.ok || !closed.ok) {
      std::printf("| Open Folder, %d files | %s | (the run failed) |\n", kBigFiles, row);
      continue;
    }
    std::printf("| Open Folder, %d files | %s | %.1f | %.0f | %s | %.1f | %s | %.0f |\n", kBigFiles, row,
                opened.result.stall, opened.result.caption, opened.result.outcome, closed.result.escape,
                closed.result.end < 0 ? "-" : qPrintable(QString::number(closed.result.end, 'f', 1)),
                double(std::max(opened.peakKb, closed.peakKb)) / 1024);
    std::fflush(stdout);
  }
  if (only.isEmpty() || only == QLatin1String("folder-dialog")) {
    const auto d = Spawn<TResult>(self, {"--folder-dialog", QFile::encodeName(BigFolders(dir))});
    std::printf("\n| folder dialog | longest stall ms | dialog shown after ms | list filled after ms | peak MB |\n"
                "|---|---|---|---|---|\n");
    if (d.ok)
      std::printf("| %d sub-folders | %.1f | %.0f | %.0f | %.0f |\n", kBigSubfolders, d.result.stall, d.result.caption,
                  d.result.filled, double(d.peakKb) / 1024);
    else
      std::printf("| %d sub-folders | (the run failed) |\n", kBigSubfolders);
  }
}

void ListRowTable(const char* self, const QString& dir, const QString& only) {
  std::printf("\n| heavy list or slow decode | row | longest stall ms | timed | ms | caption changes | "
              "caption at the end | what shows | peak MB |\n|---|---|---|---|---|---|---|---|---|\n");
  for (const TListRow& row : ListRows()) {
    if (!only.isEmpty() && only != QLatin1String(row.name)) continue;
    row.make(dir);
    const auto c = Spawn<TRowResult>(self, {"--row", row.name, QFile::encodeName(dir)});
    if (!c.ok) {
      std::printf("| %s | %s | (the run failed) |\n", row.label, row.name);
      continue;
    }
    const TRowResult& r = c.result;
    std::printf("| %s | %s | %.1f | %s | %s | %s | %s | %s | %.0f |\n", row.label, row.name, r.stall, row.timed,
                qPrintable(Ms(r.ms)), r.captions < 0 ? "-" : qPrintable(QString::number(r.captions)),
                r.caption[0] ? r.caption : "-", r.outcome[0] ? r.outcome : "-", double(c.peakKb) / 1024);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QString keep, only, one, openFolder, folderDialog, row, rowDir, kinds;
  int sortFiles = 0;
  bool escape = false;
  for (int i = 1; i < argc; ++i) {
    const QByteArray a(argv[i]);
    if (a == "--dir" && i + 1 < argc) keep = QFile::decodeName(argv[++i]);
    else if (a == "--only" && i + 1 < argc) only = QString::fromLocal8Bit(argv[++i]);
    else if (a == "--kinds" && i + 1 < argc) kinds = QFile::decodeName(argv[++i]);
    else if (a == "--one" && i + 1 < argc) one = QFile::decodeName(argv[++i]);
    else if (a == "--open-folder" && i + 2 < argc) {
      openFolder = QFile::decodeName(argv[++i]);
      sortFiles = std::atoi(argv[++i]);
    } else if (a == "--folder-dialog" && i + 1 < argc) folderDialog = QFile::decodeName(argv[++i]);
    else if (a == "--row" && i + 2 < argc) {
      row = QString::fromLatin1(argv[++i]);
      rowDir = QFile::decodeName(argv[++i]);
    } else if (a == "--escape") escape = true;
    else {
      std::fprintf(stderr, "usage: responsiveness [--dir DIR] [--only NAME] [--kinds DIR]\n");
      return a == "--help" ? 0 : 2;
    }
  }
  if (!one.isEmpty() || !openFolder.isEmpty() || !folderDialog.isEmpty() || !row.isEmpty())
    RunChild(argv, one, escape, openFolder, sortFiles, folderDialog, row, rowDir);

  if (!kinds.isEmpty()) {
    KindsTable(argv[0], kinds);
    return 0;
  }
  QTemporaryDir temp;
  const QString dir = keep.isEmpty() ? temp.path() : keep;
  QDir().mkpath(dir);
  HostileFileTable(argv[0], dir, only);
  const bool anyBig = only.isEmpty() || only == QLatin1String("files-by-name") ||
                      only == QLatin1String("files-by-date") || only == QLatin1String("folder-dialog");
  if (anyBig) BigFolderTables(argv[0], dir, only);
  bool anyRow = only.isEmpty();
  for (const TListRow& r : ListRows()) anyRow = anyRow || only == QLatin1String(r.name);
  if (anyRow) ListRowTable(argv[0], dir, only);
  return 0;
}
