#pragma once
// Shared helpers for the test programs.
#include <QAction>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "platform/Dialogs.h"

namespace lnvtest {

// Folder with the small fixture files of the tests.
inline QString dataDir() { return QStringLiteral(LNV_TEST_DATA); }

// A file of the program's own resources/ folder (the shipped language files).
inline QString resourceFile(const char* name) {
  return QDir(dataDir() + QStringLiteral("/../../resources")).filePath(QString::fromLatin1(name));
}

// Message boxes go into `boxes` and are answered with OK, with no modal loop.
inline void RecordBoxes(QStringList& boxes) {
  lnv::SetDialogHookForTesting([&boxes](lnv::TDialogKind, const QString& text) {
    boxes << text;
    return int(lnv::mrOk);
  });
}

// A named component of a fixture window.
template <typename T, typename Parent>
T* Make(Parent* parent, const char* name) {
  T* o = new T(parent);
  o->setObjectName(QString::fromLatin1(name));
  return o;
}

inline QAction* MakeAction(QObject* parent, const char* name, const QString& caption, const QString& hint = {}) {
  QAction* a = Make<QAction>(parent, name);
  a->setText(caption);
  if (!hint.isEmpty()) a->setToolTip(hint);
  return a;
}

}  // namespace lnvtest
