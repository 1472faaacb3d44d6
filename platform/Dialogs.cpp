#include "platform/Dialogs.h"

#include "platform/Application.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace lnv {

namespace {
TDialogHook& Hook() {
  static TDialogHook hook;
  return hook;
}

QString BoxTitle() {
  const QString t = ApplicationTitle.trimmed();
  return t.isEmpty() ? QStringLiteral("Lanternova") : t;
}

bool HaveGui() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }
}  // namespace

void SetDialogHookForTesting(TDialogHook hook) { Hook() = std::move(hook); }

void ShowMessage(const QString& text) {
  if (Hook()) {
    Hook()(TDialogKind::Message, text);
    return;
  }
  if (!HaveGui()) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return;
  }
  QMessageBox::information(QApplication::activeWindow(), BoxTitle(), text, QMessageBox::Ok);
}

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpContext*/,
               TMsgDlgButtons defaultButton) {
  if (Hook()) return Hook()(TDialogKind::Question, text);
  if (!HaveGui()) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return mrCancel;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title = BoxTitle();
  switch (type) {
    case mtWarning: icon = QMessageBox::Warning; title = QStringLiteral("Warning"); break;
    case mtError: icon = QMessageBox::Critical; title = QStringLiteral("Error"); break;
    case mtInformation: icon = QMessageBox::Information; title = QStringLiteral("Information"); break;
    case mtConfirmation: icon = QMessageBox::Question; title = QStringLiteral("Confirm"); break;
    case mtCustom: break;
  }
  struct Map { TMsgDlgBtn b; QMessageBox::StandardButton sb; int mr; };
  static const Map map[] = {
      {mbYes, QMessageBox::Yes, mrYes},         {mbNo, QMessageBox::No, mrNo},
      {mbOK, QMessageBox::Ok, mrOk},            {mbCancel, QMessageBox::Cancel, mrCancel},
      {mbAbort, QMessageBox::Abort, mrAbort},   {mbRetry, QMessageBox::Retry, mrRetry},
      {mbIgnore, QMessageBox::Ignore, mrIgnore},
  };
  QMessageBox::StandardButtons sbs;
  for (const Map& m : map)
    if (buttons & m.b) sbs |= m.sb;
  if (!sbs) sbs = QMessageBox::Ok;
  QMessageBox box(icon, title, text, sbs, QApplication::activeWindow());
  for (const Map& m : map)
    if (defaultButton == m.b && (sbs & m.sb)) box.setDefaultButton(m.sb);
  const int pressed = box.exec();
  for (const Map& m : map)
    if (pressed == m.sb) return m.mr;
  return mrCancel;
}

void ShowException(const QString& message) {
  if (Hook()) {
    Hook()(TDialogKind::Exception, message);
    return;
  }
  if (!HaveGui()) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return;
  }
  QMessageBox box(QMessageBox::Critical, BoxTitle(), message, QMessageBox::Ok, QApplication::activeWindow());
  // Marked, so that the main window does not take this box for one of the
  // program's own windows when the activation comes back from it.
  box.setProperty("lnvExceptionBox", true);
  box.exec();
}

void ShowException(const std::exception& e) { ShowException(QString::fromUtf8(e.what())); }

}  // namespace lnv
