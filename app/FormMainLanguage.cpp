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
  } catch (const std::exception& e) {
    // Reported here so that what follows (the command-line switches at creation) still runs.
    ShowException(e);
  }
}

}  // namespace lnv
