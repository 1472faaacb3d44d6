// The interface language from a language file of 75 MB (UTF-16, a million
// lines in "LngCaptions" and "Messages", the main window's keys among them):
// taking the file into use, translating one message (as Delete asks its
// question, and as every message after the first costs), and translating a
// window of 40 components, the first time and again. The goal: once the file
// has been read, a message or a window costs no read of the file.
//
// Usage: langfile [benchmark options].
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <memory>

#include "bench/Utf16File.h"
#include "lang/LangChanger.h"

using namespace lnv;

namespace {

constexpr qsizetype kFileSize = 75'000'000;
constexpr int kComponents = 40;

QString gFile;

void WriteFile(const QString& path) {
  QString text = QStringLiteral("[LngCaptions]\r\n");
  text.reserve(kFileSize / 2 + 1000);
  for (int i = 0; i < kComponents; ++i) text += QStringLiteral("Label %1=Beschriftung %1\r\n").arg(i);
  const qsizetype half = kFileSize / 4;
  for (int i = 0; text.size() < half; ++i) text += QStringLiteral("Caption number %1=Beschriftung Nummer %1\r\n").arg(i);
  text += QStringLiteral("[Messages]\r\nthe file=die Datei\r\n");
  for (int i = 0; text.size() * 2 < kFileSize - 200; ++i)
    text += QStringLiteral("Message number %1=Meldung Nummer %1\r\n").arg(i);
  text += QStringLiteral("[Translations]\r\nFormBench.Caption=Messung\r\n");
  WriteUtf16File(path, text);
}

class TFormBench : public QWidget {
 public:
  TFormBench() {
    setObjectName(QStringLiteral("FormBench"));
    for (int i = 0; i < kComponents; ++i) {
      auto* label = new QLabel(QStringLiteral("Label %1").arg(i), this);
      label->setObjectName(QStringLiteral("Label%1").arg(i));
    }
  }
};

void TakeIntoUse(benchmark::State& state) {
  for (auto _ : state) {
    TLangChanger lang;
    lang.SetLangFile(gFile);
    benchmark::DoNotOptimize(lang.TranslateMessage(QStringLiteral("the file")));
  }
}

void Message(benchmark::State& state) {
  TLangChanger lang;
  lang.SetLangFile(gFile);
  lang.TranslateMessage(QStringLiteral("the file"));
  for (auto _ : state) benchmark::DoNotOptimize(lang.TranslateMessage(QStringLiteral("the file")));
}

void Window(benchmark::State& state) {
  TLangChanger lang;
  lang.SetLangFile(gFile);
  TFormBench form;
  for (auto _ : state) lang.TranslateForm(&form);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  gFile = dir.filePath(QStringLiteral("Big.lng"));
  WriteFile(gFile);
  benchmark::RegisterBenchmark("TakeIntoUseAndFirstMessage", TakeIntoUse)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("MessageAgain", Message)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("WindowOf40Components", Window)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
