#pragma once
// Acting on a modal window from inside its own modal loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <memory>

namespace lnvtest {

// Long enough for any step of a test on a loaded machine; only a test that has
// gone wrong waits this long.
constexpr int kModalGuardMs = 60000;

// Runs `act` on the next modal window that opens (not `skip`), from inside its
// own modal loop. That window, and no other, is rejected if it is still open
// after a while, so a test that goes wrong fails instead of hanging: a guard
// that closed a window opened above its own would leave its own open for good.
inline void WhenModal(const std::function<void(QWidget*)>& act, QWidget* skip = nullptr) {
  auto* poll = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [=] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w != skip) {
      poll->stop();
      poll->deleteLater();
      // A child of the window, so that it goes with it, and stopped when the
      // window is done: a later showing of the same window is not ours.
      auto* guard = new QTimer(w);
      guard->setSingleShot(true);
      QObject::connect(guard, &QTimer::timeout, w, [w] {
        if (!w->isVisible()) return;
        ADD_FAILURE() << "a modal window stayed open: " << w->objectName().toStdString();
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
      });
      if (auto* d = qobject_cast<QDialog*>(w)) QObject::connect(d, &QDialog::finished, guard, &QTimer::stop);
      guard->start(kModalGuardMs);
      act(w);
      return;
    }
    if (clock->elapsed() > kModalGuardMs) {
      poll->stop();
      poll->deleteLater();
      ADD_FAILURE() << "no modal window opened";
    }
  });
  poll->start(10);
}

// Chooses `file` in a file dialog and accepts it. selectFile() leaves the name
// field as it is while the field has the focus, and a dialog with nothing in it
// accepts nothing.
inline void ChooseFile(QWidget* window, const QString& file) {
  auto* dialog = qobject_cast<QFileDialog*>(window);
  ASSERT_NE(dialog, nullptr);
  dialog->selectFile(file);
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->setText(file);
  ASSERT_EQ(dialog->selectedFiles(), QStringList{file});
  QMetaObject::invokeMethod(dialog, "accept");
}

}  // namespace lnvtest
