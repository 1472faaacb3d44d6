// The settings store holding 200,000 values besides the program's own (left
// there by another program or by hand): the start reads the program's values
// from it, the close writes them back and keeps the others. The goal: start
// and close each under 0.5 s.
//
// Usage: settings [benchmark options].
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/Settings.h"
#include "bench/Utf16File.h"

using namespace lnv;

namespace {

constexpr int kValues = 200'000;

QString& StoreFile() {
  static QString file;
  return file;
}

void WriteStore(const QString& path) {
  QString text = QStringLiteral(
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Velmorra\\Lanternova\\Options]\r\n"
      "\"ShowDelay\"=dword:00000bb8\r\n\"Language\"=\"English.lng\"\r\n");
  for (int i = 0; i < kValues; ++i)
    text += (i % 2 ? QStringLiteral("\"Value %1\"=dword:%2\r\n").arg(i).arg(i, 8, 16, QChar(u'0'))
                   : QStringLiteral("\"Value %1\"=\"text %1\"\r\n").arg(i));
  WriteUtf16File(path, text);
}

void Start(benchmark::State& state) {
  for (auto _ : state) {
    // A start of the program, which has not read the store yet.
    state.PauseTiming();
    SetSettingsFileForTesting(StoreFile());
    state.ResumeTiming();
    LoadSettings();
  }
}

void Close(benchmark::State& state) {
  LoadSettings();
  for (auto _ : state) SaveSettings();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  const QString store = dir.filePath(QStringLiteral("Lanternova.reg"));
  WriteStore(store);
  StoreFile() = store;
  SetSettingsFileForTesting(store);
  benchmark::RegisterBenchmark("Start", Start)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("Close", Close)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
