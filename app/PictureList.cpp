#include "app/PictureList.h"

#include "app/FormMain.h"

namespace lnv {

void ScanFolder(const QString& /*folder*/, QStringList& /*list*/) {}

int CompareFileDates(const QStringList& /*list*/, int /*index1*/, int /*index2*/) { return 0; }

void SortPictureList(QStringList& /*list*/, int32_t /*sortFiles*/) {}

void TFormMain::ButtonOpenClick() {}

}  // namespace lnv
