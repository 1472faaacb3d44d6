// What one picture costs the loader: every file named is read through the
// program's loader (as a worker reads a slide) in a child process of its own,
// so that the peak memory and processor time are the file's own; the outcome,
// the wall time, the processor time and the peak resident memory are printed
// as one row of a table.
//
// Usage: loader [--save DIR] FILE...
//   --save DIR  writes each picture read into DIR as a PNG file of the same
//               name, for comparing with another decoder's
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "imaging/ImgIO.h"

namespace {

struct TOutcome {
  char what[200] = {};
  double wallMs = 0;
};

// In the child: reads the file and hands back what came of it.
TOutcome LoadInChild(int argc, char** argv, const QString& file, const QString& saveDir) {
  QCoreApplication app(argc, argv);
  TOutcome o;
  lnv::TLoadRequest request;
  request.File = file;
  request.AdjustOrientation = true;
  QElapsedTimer clock;
  clock.start();
  const lnv::TLoaded loaded = lnv::LoadNow(request);
  o.wallMs = clock.nsecsElapsed() / 1e6;
  if (loaded.ok()) {
    std::snprintf(o.what, sizeof o.what, "shown %dx%d", loaded.Picture.width(), loaded.Picture.height());
    if (!saveDir.isEmpty())
      loaded.Picture.save(QDir(saveDir).filePath(QFileInfo(file).fileName() + QStringLiteral(".png")));
  } else {
    std::snprintf(o.what, sizeof o.what, "%s", qPrintable(loaded.Error));
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  QString saveDir;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--save") == 0) {
    saveDir = QString::fromLocal8Bit(argv[2]);
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: loader [--save DIR] FILE...\n");
    return 2;
  }
  std::printf("| file | bytes | what shows | wall s | CPU s | peak MB |\n|---|---|---|---|---|---|\n");
  for (int i = first; i < argc; ++i) {
    const QString file = QString::fromLocal8Bit(argv[i]);
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return 1;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      close(pipeFd[0]);
      const TOutcome o = LoadInChild(argc, argv, file, saveDir);
      const ssize_t written = write(pipeFd[1], &o, sizeof o);
      _exit(written == ssize_t(sizeof o) ? 0 : 1);
    }
    close(pipeFd[1]);
    TOutcome o;
    std::size_t got = 0;
    while (got < sizeof o) {
      const ssize_t n = read(pipeFd[0], reinterpret_cast<char*>(&o) + got, sizeof o - got);
      if (n <= 0) break;
      got += std::size_t(n);
    }
    close(pipeFd[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (got < sizeof o) {
      std::snprintf(o.what, sizeof o.what, "child ended without an answer (status %d)", status);
      o.wallMs = -1;
    }
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("| %s | %lld | %s | %.2f | %.2f | %ld |\n", qPrintable(QFileInfo(file).fileName()),
                static_cast<long long>(QFileInfo(file).size()), o.what, o.wallMs / 1000, cpu,
                usage.ru_maxrss / 1024);
  }
  return 0;
}
