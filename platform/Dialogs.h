#pragma once
// Message boxes of the program: a plain message, a question with buttons, and
// the application object's report of an exception. Tests install a hook that
// records the text and answers at once, since a modal box would never return
// on the off-screen platform.
// A box stays within the screen's available area whatever its text: a text that
// needs more room than the screen has scrolls, and the buttons stay in sight.
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

namespace lnv {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3,
  mbAbort = 1u << 4, mbRetry = 1u << 5, mbIgnore = 1u << 6,
};
using TMsgDlgButtons = unsigned;

// Modal results, with the class library's numbers.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

// A plain message box with an OK button; the caption is the application title.
void ShowMessage(const QString& text);

// A message box of the given kind with the given buttons; returns the modal
// result of the button pressed (mrCancel when the box is closed otherwise).
// Enter presses the default button: the first of them unless one is named.
int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0,
               TMsgDlgButtons defaultButton = 0);

// What the application object does with an exception that reaches it: an
// error box with the exception's message.
void ShowException(const std::exception& e);
void ShowException(const QString& message);

// Runs a handler called from the message loop: what it throws is reported as
// the application object reports it, and the loop goes on.
template <typename F>
void RunGuarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    ShowException(QStringLiteral("Unknown error"));
  }
}

// The boxes' own texts, their titles and buttons, go through the translator when
// one is installed (the program's translation of messages), so that they speak
// the interface's language; without one they read as written. An empty
// function removes it.
using TDialogTranslator = std::function<QString(const QString& text)>;
void SetDialogTranslator(TDialogTranslator translate);
// Every text that the translator is asked for: the titles and the buttons.
QStringList DialogTexts();

// Kinds of box as the hook sees them.
enum class TDialogKind { Message, Question, Exception };

// With a hook installed no box is shown: the hook gets the kind and the text
// and returns the modal result (ignored for messages and exceptions). An empty
// function removes the hook.
using TDialogHook = std::function<int(TDialogKind kind, const QString& text)>;
void SetDialogHookForTesting(TDialogHook hook);

}  // namespace lnv
