#pragma once
// The main window's commands under test: a window with its settings, boxes, links and
// dialogs caught in a folder of the test's own, and the key and mouse events a user makes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>

#include "app/Commands.h"
#include "app/FormMain.h"
#include "app/Links.h"
#include "app/Settings.h"
#include "imaging/Color.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "tests/support/TestSupport.h"

namespace lnvtest {

using namespace lnv;

inline QColor Qc(TColor c) { return QColor::fromRgb(ColorToRGB(c)); }

// The background as the window applies it, its picture read on a thread of its own and in place.
inline void ApplyBackgroundAndWait() {
  ApplyBackground();
  // processEvents returns at once when nothing is queued, so a count of rounds
  // is no wait on a loaded machine: the wait goes by the clock, with room to spare.
  ASSERT_TRUE(QTest::qWaitFor([] { return !WallpaperLoading(); }, 120000));
}

// One press and release, as the window system delivers them to the widget.
inline void Press(QWidget* w, int key, Qt::KeyboardModifiers mods = {}, bool autoRepeat = false) {
  QKeyEvent press(QEvent::KeyPress, key, mods, QString(), autoRepeat);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, QString(), autoRepeat);
  QApplication::sendEvent(w, &release);
}

inline void Click(QWidget* w) {
  const QPointF at(2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
  QApplication::sendEvent(w, &release);
}

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    program = dir.filePath(QStringLiteral("prog"));
    ASSERT_TRUE(QDir().mkpath(program));
    SetSettingsFileForTesting(dir.filePath(QStringLiteral("Lanternova.reg")));
    SetDialogHookForTesting([this](TDialogKind, const QString& text) {
      boxes << text;
      return answer;
    });
    SetLinkOpenerForTesting([this](const QUrl& url) { opened << url; });
    SetModalHookForTesting([this](QDialog& d) { return modal ? modal(d) : int(QDialog::Rejected); });
    QApplication::setQuitOnLastWindowClosed(false);
    ParamList.clear();
    ProgramFileOverride = program + QStringLiteral("/lanternova");
  }
  void TearDown() override {
    SetSettingsFileForTesting(QString());
    SetDialogHookForTesting({});
    SetLinkOpenerForTesting({});
    SetModalHookForTesting({});
    ProgramFileOverride.clear();
  }

  // The window shown and active, the view holding the focus.
  void ShowActive(TFormMain& form) {
    form.show();
    QApplication::setActiveWindow(&form);
    form.ImgView1->setFocus();
  }

  QString File(const char* name, const QImage& image = QImage()) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QImage img = image.isNull() ? QImage(8, 6, QImage::Format_RGB32) : image;
    if (image.isNull()) img.fill(Qt::red);
    EXPECT_TRUE(img.save(path, "PNG")) << name;
    return path;
  }

  void UseLanguage(TFormMain& form, const char* file) {
    const QString target = program + u'/' + QString::fromLatin1(file);
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(lnvtest::resourceFile(file), target));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    Language = QString::fromLatin1(file);
    form.ApplyLanguage(&form);
  }

  QTemporaryDir dir;
  QString program;
  QStringList boxes;
  int answer = mrOk;
  QList<QUrl> opened;
  std::function<int(QDialog&)> modal;
};

}  // namespace lnvtest
