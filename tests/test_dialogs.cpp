// The message boxes on the screen: whatever a translation puts into them, a box stays within
// the screen's available area with its buttons in sight, keeps its whole text, and answers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include "platform/Dialogs.h"
#include "tests/support/ModalSupport.h"

using namespace lnv;

namespace {

TEST(MessageBoxes, StayWithinTheScreenWithTheirButtonsInSight) {
  QString tall;
  for (int i = 1; i <= 300; ++i) tall += QStringLiteral("Line %1 of a long question\n").arg(i);
  tall += QStringLiteral("/pictures/b4.jpg ?");
  const struct {
    const char* what;
    QString text;
    QString button;  // what the translation makes of every button
  } cases[] = {
      {"300 lines", tall, QString()},
      {"one line without a blank", QString(2000, u'x'), QString()},
      {"buttons of 2,000 characters", QStringLiteral("Delete?"), QString(2000, u'J')},
      {"a short question", QStringLiteral("Delete?"), QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.button.isEmpty())
      SetDialogTranslator([&c](const QString& text) { return text.startsWith(u'&') ? c.button : text; });
    QRect area, box;
    QList<QRect> buttons;
    QString text;
    lnvtest::WhenModal([&](QWidget* w) {
      auto* b = qobject_cast<QMessageBox*>(w);
      ASSERT_TRUE(b);
      area = b->screen()->availableGeometry();
      box = b->frameGeometry();
      text = b->text();
      for (QAbstractButton* button : b->buttons()) {
        // Where the button is drawn, cut to what its box shows of it.
        const QRect shown = QRect(QPoint(0, 0), button->size()).intersected(
            QRect(button->mapFrom(b, QPoint(0, 0)), b->size()));
        buttons << (button->isVisible() ? QRect(button->mapToGlobal(shown.topLeft()), shown.size()) : QRect());
      }
      b->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MessageDlg(c.text, mtConfirmation, mbYes | mbNo), mrNo);
    SetDialogTranslator({});
    EXPECT_TRUE(area.contains(box)) << box.x() << ',' << box.y() << ' ' << box.width() << 'x' << box.height();
    EXPECT_EQ(text, c.text);
    ASSERT_EQ(buttons.size(), 2);
    for (const QRect& b : buttons) {
      EXPECT_TRUE(b.width() >= 20 && b.height() >= 10) << "the button shows";
      EXPECT_TRUE(area.contains(b)) << b.x() << ',' << b.y() << ' ' << b.width() << 'x' << b.height();
    }
  }
}

}  // namespace
