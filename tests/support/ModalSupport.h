#pragma once
// Acting on a modal window from inside its own modal loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

namespace lnvtest {

// Runs `act` on the next modal window that opens (not `skip`), from inside its
// own modal loop. A window still open after a while is rejected, so a test
// that goes wrong fails instead of hanging.
inline void WhenModal(const std::function<void(QWidget*)>& act, QWidget* skip = nullptr) {
  auto* poll = new QTimer;
  auto started = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [=] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w != skip) {
      poll->stop();
      poll->deleteLater();
      // Only while this window lives: once it has gone, a later test's windows are not ours to reject.
      QTimer::singleShot(15000, w, [] {
        if (QWidget* open = QApplication::activeModalWidget()) {
          ADD_FAILURE() << "a modal window stayed open: " << open->objectName().toStdString();
          if (auto* d = qobject_cast<QDialog*>(open)) d->reject();
        }
      });
      act(w);
      return;
    }
    if (++*started > 500) {
      poll->stop();
      poll->deleteLater();
      ADD_FAILURE() << "no modal window opened";
    }
  });
  poll->start(10);
}

}  // namespace lnvtest
