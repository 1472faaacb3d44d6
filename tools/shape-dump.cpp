// Prints the stored shape outlines, one table a line, as
//   shapes | points | stored points (x, y) | orientation
// so they can be read side by side with the outlines they were copied from.
#include <QString>
#include <QStringList>
#include <cstdio>

#include "transitions/Shapes.h"

using namespace lnv;

namespace {

QString orientationText(uint8_t o) {
  QStringList parts;
  if ((o & poMirrorX) && (o & poMirrorY)) parts << "mirror x and y";
  else if (o & poMirrorX) parts << "mirror x";
  else if (o & poMirrorY) parts << "mirror y";
  if (o & poSwap) parts << "swap";
  return parts.isEmpty() ? QStringLiteral("none") : parts.join(", ");
}

}  // namespace

int main() {
  std::printf("| shapes | points | stored points (x, y) | orientation |\n");
  for (const TPVStoredOutline& t : PVStoredOutlines()) {
    QStringList names, orientations, points;
    for (auto [shape, o] : t.Shapes) {
      names << QString("`%1`").arg(PVShapeName(shape));
      orientations << (t.Shapes.size() == 1 ? orientationText(o)
                                            : QString("%1: %2").arg(PVShapeName(shape), orientationText(o)));
    }
    for (const TDPoint& p : t.Points) points << QString("(%1, %2)").arg(p.X, 0, 'g', 15).arg(p.Y, 0, 'g', 15);
    std::printf("| %s | %d | %s | %s |\n", qPrintable(names.join(", ")), int(t.Points.size()),
                qPrintable(points.join(' ')), qPrintable(orientations.join("; ")));
  }
  return 0;
}
