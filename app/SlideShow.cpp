#include "app/SlideShow.h"

#include "app/FormMain.h"

namespace lnv {

void ShowSlide() {}
void ShowRandomSlide() {}
void UpdateSlideShowState() {}

void TFormMain::ButtonRightClick() {}
void TFormMain::ButtonLeftClick() {}
void TFormMain::NextImageClick() { ButtonRightClick(); }
void TFormMain::PreviousImageClick() { ButtonLeftClick(); }
void TFormMain::Timer1Timer() {}
void TFormMain::ButtonStartClick() {}
void TFormMain::StartStopSlideShowClick() {}
void TFormMain::Rotate90cwClick() {}
void TFormMain::Rotate90ccwClick() {}
void TFormMain::Rotate180Click() {}
void TFormMain::Rotate0Click() {}

}  // namespace lnv
