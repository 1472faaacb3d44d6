// The main window's language: the file it takes into use, and the windows and messages
// it translates from that file.
#include "app/FormMain.h"

#include "app/Settings.h"
#include "lang/LangChanger.h"
#include "lang/LangFolders.h"
#include "lang/LangLocale.h"
#include "platform/Dialogs.h"

namespace lnv {

void TFormMain::SetLangFile(const QString& fileName) { LangChanger1->SetLangFile(fileName); }
void TFormMain::TranslateForm(QWidget* form) { LangChanger1->TranslateForm(form); }
QString TFormMain::TranslateMessage(const QString& text) { return LangChanger1->TranslateMessage(text); }
QString TFormMain::TranslateReason(const QString& why) { return TranslateMessage(why); }

void TFormMain::ApplyLanguage(QWidget* form) {
  // The setting names a file in the language folders and nothing else; any other value
  // means no language file at all.
  try {
    SetLangFile(LanguageFilePath(Language));
    // Before the window is translated: Qt's own texts in it follow the translations in use.
    UseLanguageOf(LangChanger1->LangFile());
    TranslateForm(form);
    if (form != this) return;
    // What a new picture, a move or a new list would otherwise leave in the old language.
    if (fViewSaid.make && !fViewSaid.shown.isEmpty() && ImgView1 && ImgView1->Message() == fViewSaid.shown)
      SayOnView(fViewSaid.make);
    if (fCaptionSaid.make && windowTitle() == fCaptionSaid.shown) SayInCaption(fCaptionSaid.make);
  } catch (const std::exception& e) {
    // Reported here so that what follows (the command-line switches at creation) still runs.
    ShowException(e);
  }
}

void TFormMain::SayOnView(std::function<QString()> line) {
  fViewSaid.shown = line();
  fViewSaid.make = std::move(line);
  ImgView1->SetMessage(fViewSaid.shown);
}

void TFormMain::SayInCaption(std::function<QString()> caption) {
  fCaptionSaid.shown = caption();
  fCaptionSaid.make = std::move(caption);
  setWindowTitle(fCaptionSaid.shown);
}

}  // namespace lnv
