#pragma once
// Starting Lanternova (or another program) for a benchmark on an X screen: each run
// in its own configuration, data and cache folders, with the settings written for
// it, and ended when the run's object goes.
#include <QDir>
#include <QString>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace benchlaunch {

using Clock = std::chrono::steady_clock;

// Lanternova's settings file: the values given, as the registry's export form
// keeps numbers.
inline std::string LanternovaSettings(std::initializer_list<std::pair<const char*, int>> Values) {
  std::string s = "Windows Registry Editor Version 5.00\r\n\r\n"
                  "[HKEY_CURRENT_USER\\Software\\Velmorra\\Lanternova\\Options]\r\n";
  for (const auto& [name, value] : Values) {
    char line[96];
    std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\r\n", name, unsigned(value));
    s += line;
  }
  return s;
}

// The environment of a run whose configuration, data and cache live under Home, so
// that it starts from the settings written for it and never reads or writes the
// user's own, on the X screen.
inline std::vector<std::string> RunEnvironment(const QString& Home) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string s(*e);
    if (s.rfind("XDG_CONFIG_HOME=", 0) == 0 || s.rfind("XDG_DATA_HOME=", 0) == 0 ||
        s.rfind("XDG_CACHE_HOME=", 0) == 0 || s.rfind("QT_QPA_PLATFORM=", 0) == 0)
      continue;
    env.push_back(s);
  }
  env.push_back("XDG_CONFIG_HOME=" + (Home + "/config").toStdString());
  env.push_back("XDG_DATA_HOME=" + (Home + "/data").toStdString());
  env.push_back("XDG_CACHE_HOME=" + (Home + "/cache").toStdString());
  env.push_back("QT_QPA_PLATFORM=xcb");
  return env;
}

// One program running; Settings (when not empty) becomes Lanternova's settings
// file under Home first, and the program's output goes to Home/output.txt.
class Running {
 public:
  Running(const QString& Home, const std::vector<std::string>& Args, const std::string& Settings) {
    QDir().mkpath(Home + "/config");
    if (!Settings.empty()) {
      QDir().mkpath(Home + "/config/Velmorra");
      std::ofstream(QString(Home + "/config/Velmorra/Lanternova.reg").toStdString()) << Settings;
    }
    const std::vector<std::string> env = RunEnvironment(Home);
    std::vector<char*> argv, envp;
    for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string log = (Home + "/output.txt").toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    started = Clock::now();
    if (posix_spawn(&fPid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) fPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (fPid < 0) std::fprintf(stderr, "cannot start %s\n", argv[0]);
  }

  ~Running() {
    if (fPid <= 0) return;
    kill(fPid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
      if (waitpid(fPid, nullptr, WNOHANG) == fPid) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(fPid, SIGKILL);
    waitpid(fPid, nullptr, 0);
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  bool ok() const { return fPid > 0; }

  // False once the program has ended by itself.
  bool Alive() {
    if (fPid > 0 && waitpid(fPid, nullptr, WNOHANG) == fPid) fPid = -1;
    return fPid > 0;
  }

  // A line of /proc/PID/status in MiB ("VmRSS", "VmHWM", "RssAnon", ...).
  double StatusMiB(const char* Field) const {
    std::ifstream f("/proc/" + std::to_string(fPid) + "/status");
    const std::string wanted = std::string(Field) + ":";
    for (std::string line; std::getline(f, line);)
      if (line.rfind(wanted, 0) == 0) return std::atof(line.c_str() + wanted.size()) / 1024.0;
    return -1;
  }

  Clock::time_point started;

 private:
  pid_t fPid = -1;
};

}  // namespace benchlaunch
