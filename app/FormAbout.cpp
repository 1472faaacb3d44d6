/*
 * Builds the About dialog and paints its picture in code. The constructor takes the child pointers
 * from the generated form, fills in the picture and the texts, and then sizes and centres the
 * window. The dialog is the event filter of its two link labels: a left-button release on either
 * goes through eventFilter to that label's click method, which opens the address. AboutPicture
 * keeps no state and needs no dialog.
 */
#include "app/FormAbout.h"

#include "app/FormMain.h"
#include "app/Links.h"
#include "platform/Dialogs.h"

#include "ui_FormAbout.h"

#include <QDate>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>

namespace lnv {

TFormAbout::TFormAbout(QWidget* owner) : QDialog(owner), ui(new Ui::FormAbout) {
  ui->setupUi(this);
  // A small tool window without border icons: OK (or Esc) closes it.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  Image1 = ui->Image1;
  Label2 = ui->Label2;
  Label4 = ui->Label4;
  Label5 = ui->Label5;
  Label6 = ui->Label6;
  Label7 = ui->Label7;
  Label9 = ui->Label9;
  BitBtnOk = ui->BitBtnOk;

  // The layout has not run yet, so the minimum size from the form stands in for the final one. It
  // must not be zero, which would give a null image.
  Image1->setPixmap(QPixmap::fromImage(AboutPicture(Image1->minimumWidth(), Image1->minimumHeight())));
  Label7->setText(WebSiteText());
  Label9->setText(SupportMailText());
  // A QLabel has no clicked signal, so its mouse events are watched here instead.
  Label7->installEventFilter(this);
  Label9->installEventFilter(this);

  Label4->setText(VersionText);
  // The form's text is kept as the lead-in and the year is appended, so this may run only once for
  // each dialog.
  Label5->setText(Label5->text() + QDate::currentDate().toString(QStringLiteral("yyyy")));

  // The final size must be known before centring. With a free area of 1920 by 1040 at the origin
  // and a dialog of 400 by 300, the centres (959, 519) and (199, 149) give the corner (760, 370).
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// Frees only the struct of pointers; the widgets are children of the dialog and go with it.
TFormAbout::~TFormAbout() { delete ui; }

bool TFormAbout::eventFilter(QObject* watched, QEvent* event) {
  // The type is tested first, since the cast holds only for a mouse event.
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == Label7) RunGuarded([this] { Label7Click(); });
    if (watched == Label9) RunGuarded([this] { Label9Click(); });
  }
  // The release is passed on after a click too, so the label still gets its own handling of it.
  return QDialog::eventFilter(watched, event);
}

void TFormAbout::Label7Click() { OpenLink(ProductPageUrl(VersionText)); }
void TFormAbout::Label9Click() { OpenLink(SupportMailUrl(VersionText)); }

QImage AboutPicture(int width, int height) {
  QImage img(width, height, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // All coordinates below are on a canvas of 300 by 200. At 150 by 100 both factors are 0.5, and
  // the lantern's centre (150, 104) lands on (75, 52). Another aspect ratio stretches the picture.
  p.scale(width / 300.0, height / 200.0);

  // Evening sky over a hill.
  QLinearGradient sky(0, 0, 0, 200);
  sky.setColorAt(0, QColor(18, 28, 66));
  sky.setColorAt(0.65, QColor(70, 64, 120));
  sky.setColorAt(1, QColor(210, 120, 80));
  // Covers the whole image, whose pixels start out uninitialised.
  p.fillRect(QRectF(0, 0, 300, 200), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 250, 220));
  const QPointF stars[] = {{24, 18}, {60, 40}, {92, 14}, {140, 30}, {250, 20}, {276, 52}, {210, 44}, {40, 70}};
  for (const QPointF& s : stars) p.drawEllipse(s, 1.2, 1.2);
  QPainterPath hill;
  hill.moveTo(0, 200);
  hill.lineTo(0, 168);
  hill.cubicTo(80, 140, 200, 150, 300, 172);
  hill.lineTo(300, 200);
  hill.closeSubpath();
  p.setBrush(QColor(22, 30, 40));
  p.drawPath(hill);

  // The lantern's glow, then the lantern: ring, cap, glass and frame.
  QRadialGradient glow(QPointF(150, 104), 90);
  glow.setColorAt(0, QColor(255, 214, 120, 200));
  // Alpha reaches 0 at the radius of the ellipse drawn with it, so the glow has no visible rim.
  glow.setColorAt(1, QColor(255, 214, 120, 0));
  p.setBrush(glow);
  p.drawEllipse(QPointF(150, 104), 90, 90);

  const QColor metal(40, 36, 34);
  p.setPen(QPen(metal, 3));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(150, 38), 8, 8);
  p.setPen(Qt::NoPen);
  p.setBrush(metal);
  QPainterPath cap;
  cap.moveTo(126, 64);
  cap.lineTo(150, 46);
  cap.lineTo(174, 64);
  cap.closeSubpath();
  p.drawPath(cap);
  p.drawRect(QRectF(122, 62, 56, 6));
  p.drawRect(QRectF(124, 140, 52, 8));

  QLinearGradient glass(128, 68, 172, 140);
  glass.setColorAt(0, QColor(255, 246, 200));
  glass.setColorAt(1, QColor(250, 176, 70));
  p.setBrush(glass);
  p.drawRect(QRectF(128, 68, 44, 72));
  // A flame of three colours gives the glass its slide-like panes.
  QPainterPath flame;
  flame.moveTo(150, 84);
  flame.cubicTo(160, 100, 160, 118, 150, 124);
  flame.cubicTo(140, 118, 140, 100, 150, 84);
  p.setBrush(QColor(255, 255, 255, 220));
  p.drawPath(flame);
  // The outline comes after the glass and the flame so that it lies on top of both.
  p.setPen(QPen(metal, 3));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(128, 68, 44, 72));
  p.drawLine(QPointF(150, 68), QPointF(150, 84));

  // Beams of light carrying small picture frames.
  const struct {
    QRectF r;
    QColor c;
  } frames[] = {
      {{34, 96, 46, 34}, QColor(120, 190, 240)},
      {{220, 96, 46, 34}, QColor(140, 210, 120)},
  };
  for (const auto& f : frames) {
    p.setPen(QPen(QColor(255, 240, 200), 2));
    p.setBrush(f.c);
    p.drawRect(f.r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 160));
    // The first frame's centre is (57, 113), which puts its disc at (65, 107).
    p.drawEllipse(f.r.center() + QPointF(8, -6), 5, 5);
  }

  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(22);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(255, 236, 190));
  p.drawText(QRectF(0, 166, 300, 30), Qt::AlignCenter, QStringLiteral("Lanternova"));
  // Painting must end before the image is returned, or the painter would still be active on it.
  p.end();
  return img;
}

}  // namespace lnv
