#include "platform/Dialogs.h"

#include "platform/Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QMoveEvent>
#include <QShowEvent>
#include <algorithm>
#include <cstdio>

namespace lnv {

namespace {
TDialogHook& Hook() {
  static TDialogHook hook;
  return hook;
}

TDialogTranslator& Translator() {
  static TDialogTranslator translate;
  return translate;
}

QString Translated(const char* text) {
  const QString native = QString::fromLatin1(text);
  return Translator() ? Translator()(native) : native;
}

QString BoxTitle() {
  const QString t = ApplicationTitle.trimmed();
  return t.isEmpty() ? QStringLiteral("Lanternova") : t;
}

bool HaveGui() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

struct TButtonKind {
  TMsgDlgBtn Button;
  QMessageBox::StandardButton Standard;
  int Result;
  const char* Text;  // with the mnemonic the platform's own boxes give it
};
const TButtonKind kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes, "&Yes"},          {mbNo, QMessageBox::No, mrNo, "&No"},
    {mbOK, QMessageBox::Ok, mrOk, "OK"},               {mbCancel, QMessageBox::Cancel, mrCancel, "Cancel"},
    {mbAbort, QMessageBox::Abort, mrAbort, "Abort"},   {mbRetry, QMessageBox::Retry, mrRetry, "Retry"},
    {mbIgnore, QMessageBox::Ignore, mrIgnore, "Ignore"},
};

struct TBoxKind {
  TMsgDlgType Type;
  QMessageBox::Icon Icon;
  const char* Title;  // none: the application's title
};
const TBoxKind kKinds[] = {
    {mtWarning, QMessageBox::Warning, "Warning"},
    {mtError, QMessageBox::Critical, "Error"},
    {mtInformation, QMessageBox::Information, "Information"},
    {mtConfirmation, QMessageBox::Question, "Confirm"},
    {mtCustom, QMessageBox::NoIcon, nullptr},
};

QMargins FrameOf(const QWidget* w) {
  const QRect frame = w->frameGeometry(), client = w->geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                  frame.bottom() - client.bottom());
}

// A message box held within the screen's available area, its frame included. The box
// sizes itself to its text when it is shown; when that is more than the screen has, the
// text goes into a scroll area and the box takes the room there is.
class TMessageBox : public QMessageBox {
 public:
  TMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons, QWidget* parent)
      : QMessageBox(icon, title, text, buttons, parent) {
    for (const TButtonKind& k : kButtons)
      if (QAbstractButton* b = button(k.Standard)) b->setText(Translated(k.Text));
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    KeepOnScreen();
  }
  void moveEvent(QMoveEvent* event) override {
    QMessageBox::moveEvent(event);
    // The window system frames the box once it is on the screen, its frame may differ
    // from the one it was held to.
    if (isVisible() && FrameOf(this) != fFrame) KeepOnScreen();
  }
  bool event(QEvent* event) override {
    // The box would size itself to its whole text again, past the screen's edge.
    if (fHeld && event->type() == QEvent::LayoutRequest) return QDialog::event(event);
    return QMessageBox::event(event);
  }

 private:
  void KeepOnScreen() {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    // Before the window system has framed the box, the frame of the window it belongs to
    // stands in for its own.
    QMargins frame = fFrame = FrameOf(this);
    if (frame.isNull() && parentWidget()) frame = fFrame = FrameOf(parentWidget()->window());
    const QSize room = area.size().shrunkBy(frame).expandedTo(QSize(1, 1));
    if (width() > room.width() || height() > room.height()) Hold(room);
    // A window's position is that of its frame.
    const QRect outer = geometry().marginsAdded(frame);
    if (!area.contains(outer))
      move(std::clamp(outer.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())),
           std::clamp(outer.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
  }

  void Hold(const QSize& room) {
    auto* grid = qobject_cast<QGridLayout*>(layout());
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const int at = grid && label ? grid->indexOf(label) : -1;
    if (!fHeld && at >= 0) {
      int row = 0, column = 0, rows = 1, columns = 1;
      grid->getItemPosition(at, &row, &column, &rows, &columns);
      delete grid->takeAt(at);
      auto* scroll = new QScrollArea(this);
      scroll->setFrameShape(QFrame::NoFrame);
      scroll->setWidgetResizable(true);
      scroll->setWidget(label);
      grid->addWidget(scroll, row, column, rows, columns);
      fHeld = true;
    }
    // Buttons too wide for the screen share half of its width for their texts; the rest is
    // for their frames and the room between them.
    const QList<QAbstractButton*> all = buttons();
    if (!all.isEmpty() && minimumSizeHint().width() > room.width()) {
      const int each = std::max(1, room.width() / (2 * int(all.size())));
      for (QAbstractButton* b : all) b->setText(b->fontMetrics().elidedText(b->text(), Qt::ElideRight, each));
    }
    setFixedSize(size().boundedTo(room));
  }

  bool fHeld = false;
  QMargins fFrame;  // the frame the box was last held with
};

int Exec(QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, const char* mark = nullptr) {
  TMessageBox box(icon, title, text, buttons, QApplication::activeWindow());
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  if (mark) box.setProperty(mark, true);
  return box.exec();
}
}  // namespace

void SetDialogHookForTesting(TDialogHook hook) { Hook() = std::move(hook); }

void SetDialogTranslator(TDialogTranslator translate) { Translator() = std::move(translate); }

QStringList DialogTexts() {
  QStringList texts;
  for (const TBoxKind& k : kKinds)
    if (k.Title) texts << QString::fromLatin1(k.Title);
  for (const TButtonKind& k : kButtons) texts << QString::fromLatin1(k.Text);
  return texts;
}

void ShowMessage(const QString& text) {
  if (Hook()) {
    Hook()(TDialogKind::Message, text);
    return;
  }
  if (!HaveGui()) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return;
  }
  Exec(QMessageBox::Information, BoxTitle(), text, QMessageBox::Ok);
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
  for (const TBoxKind& k : kKinds)
    if (k.Type == type) {
      icon = k.Icon;
      if (k.Title) title = Translated(k.Title);
    }
  QMessageBox::StandardButtons standard;
  QMessageBox::StandardButton chosen = QMessageBox::NoButton;
  for (const TButtonKind& k : kButtons)
    if (buttons & k.Button) {
      standard |= k.Standard;
      if (defaultButton == k.Button) chosen = k.Standard;
    }
  if (!standard) standard = QMessageBox::Ok;
  const int pressed = Exec(icon, title, text, standard, chosen);
  for (const TButtonKind& k : kButtons)
    if (pressed == k.Standard) return k.Result;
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
  // Marked, so that the main window does not take this box for one of the
  // program's own windows when the activation comes back from it.
  Exec(QMessageBox::Critical, BoxTitle(), message, QMessageBox::Ok, QMessageBox::NoButton, "lnvExceptionBox");
}

void ShowException(const std::exception& e) { ShowException(QString::fromUtf8(e.what())); }

}  // namespace lnv
