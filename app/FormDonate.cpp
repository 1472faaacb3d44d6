/*
 * Shows the donation dialog, whose three buttons each open the link that DonationUrl gives for
 * their own amount; it keeps no state and reads no settings.
 */
#include "app/FormDonate.h"

#include "app/Links.h"
#include "platform/Dialogs.h"

#include "ui_FormDonate.h"

#include <QGuiApplication>
#include <QScreen>

namespace lnv {

TFormDonate::TFormDonate(QWidget* owner) : QDialog(owner), ui(new Ui::FormDonate) {
  ui->setupUi(this);
  // A single border with the system menu only.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // The public pointers are null until setupUi has made the widgets, so they are taken after it
  // and before the connections that use them.
  Memo1 = ui->Memo1;
  Button3 = ui->Button3;
  Button5 = ui->Button5;
  Button10 = ui->Button10;
  BitBtn1 = ui->BitBtn1;
  connect(Button3, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button3Click(); }); });
  connect(Button5, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button5Click(); }); });
  connect(Button10, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button10Click(); }); });
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TFormDonate::~TFormDonate() { delete ui; }

// The number must match the button's caption in the form, since nothing else ties the two
// together.
void TFormDonate::Button3Click() { OpenLink(DonationUrl(3)); }
void TFormDonate::Button5Click() { OpenLink(DonationUrl(5)); }
void TFormDonate::Button10Click() { OpenLink(DonationUrl(10)); }

}  // namespace lnv
