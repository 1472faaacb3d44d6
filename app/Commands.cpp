#include "app/Commands.h"

#include "app/FormMain.h"

#include <QTimer>

namespace lnv {

void ApplyBackground() {}

void TFormMain::ZoomChange() {}
void TFormMain::FormMainKeyDown(int /*key*/, Qt::KeyboardModifiers /*shift*/) {}
void TFormMain::ImgView1KeyDown(int /*key*/, Qt::KeyboardModifiers /*shift*/) {}
void TFormMain::ImgView1SpecialKey(int /*key*/, Qt::KeyboardModifiers /*shift*/) {}
void TFormMain::TimerKeyTimer() { TimerKey->stop(); }

void TFormMain::TimerDonateTimer() { SetImageIndex(Donate1, ImageIndex(Donate1) == 23 ? 25 : 23); }

void TFormMain::ButtonFullscrClick() {}
void TFormMain::FullNormalScreenClick() {}
void TFormMain::ZoomIn1Click() {}
void TFormMain::ZoomOut1Click() {}
void TFormMain::Zoom1001Click() {}
void TFormMain::FitImage1Click() {}
void TFormMain::ButtonOptionsClick() {}
void TFormMain::About1Click() {}
void TFormMain::Donate1Click() {}
void TFormMain::Content1Click() {}
void TFormMain::TBEmailusClick() {}
void TFormMain::TBWebpageClick() {}
void TFormMain::Compare1Click() {}
void TFormMain::ButtonExitClick() { close(); }
void TFormMain::ButtonGetLanguageClick() {}

}  // namespace lnv
