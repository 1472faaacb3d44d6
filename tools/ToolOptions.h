#pragma once
// The command lines of the developer tools: "-h" or "--help", else "--name value" pairs.
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

namespace lnvtools {

// Hands each "--name value" pair after the program name to take, which returns false
// (having said why) for an unknown option or a bad value. The result is -1 when the
// tool goes on, else its exit code: 0 after the usage was asked for, 2 for a bad line.
inline int ReadOptions(const QStringList& args, const char* tool, void (*usage)(),
                       const std::function<bool(const QString& name, const QString& value)>& take) {
  for (int i = 1; i < args.size(); ++i) {
    const QString& name = args[i];
    if (name == "-h" || name == "--help") {
      usage();
      return 0;
    }
    if (i + 1 >= args.size()) {
      std::fprintf(stderr, "%s: %s needs a value\n", tool, qPrintable(name));
      usage();
      return 2;
    }
    if (!take(name, args[++i])) return 2;
  }
  return -1;
}

}  // namespace lnvtools
