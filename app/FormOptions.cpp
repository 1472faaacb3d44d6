#include "app/FormOptions.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace lnv {

TFormOptions::TFormOptions(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FormOptions"));
  setWindowTitle(QStringLiteral("Options"));
  auto* row = new QHBoxLayout(this);
  row->addStretch();
  BtnOk = new QPushButton(QStringLiteral("OK"), this);
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  BtnOk->setDefault(true);
  BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  row->addWidget(BtnOk);
  row->addWidget(BtnCancel);
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(360, 120);
}

}  // namespace lnv
