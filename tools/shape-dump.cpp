// shape-dump: looks at the shape outlines three ways.
//
//   shape-dump                          the stored outlines, one table a line, as
//                                       shapes | points | stored points (x, y) | orientation
//   shape-dump --sheet FILE [--size N] [--zoom Z]
//                                       a PNG contact sheet of the regions of all 100 shapes
//                                       in N x N cells (default 64), each pixel drawn Z x Z
//   shape-dump --masks FILE [--size N]  the golden masks of the shape test: every shape's
//                                       region in an N x N square (default 48), as row spans
//
// Every region is the one the shaped effects cut: the preferred proportions fitted
// (pvbDefault), no turn, shape modifier 0.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <exception>

#include "tools/ToolOptions.h"
#include "transitions/Shapes.h"

using namespace lnv;

namespace {

// Presents shape outlines as a text table, a PNG sheet or a text file of row spans, depending on
// the options. The table prints the stored data directly, while the other two rasterise through
// one shared helper, so a sheet and a mask file of the same size describe the same regions. They
// differ on failure: the sheet marks a shape that throws and goes on, whereas the mask file stops
// at it. Exactly one of the two output files must be named once any option is given.
void Usage() {
  std::fprintf(stderr,
               "usage: shape-dump                                     the stored outlines as a table\n"
               "       shape-dump --sheet FILE [--size N] [--zoom Z]  contact sheet of all shapes (N 64, Z 1)\n"
               "       shape-dump --masks FILE [--size N]             golden masks of all shapes (N 48)\n");
}

// The mirror bits are read together, so both set give one phrase, and swap is added independently:
// mirror x with swap reads "mirror x, swap", and no bits read "none".
QString orientationText(uint8_t o) {
  QStringList parts;
  if ((o & poMirrorX) && (o & poMirrorY)) parts << "mirror x and y";
  else if (o & poMirrorX) parts << "mirror x";
  else if (o & poMirrorY) parts << "mirror y";
  if (o & poSwap) parts << "swap";
  return parts.isEmpty() ? QStringLiteral("none") : parts.join(", ");
}

void PrintStoredOutlines() {
  std::printf("| shapes | points | stored points (x, y) | orientation |\n");
  // One stored outline can serve several shapes, each with its own orientation, so a table row
  // lists all their names beside a single set of points.
  for (const TPVStoredOutline& t : PVStoredOutlines()) {
    QStringList names, orientations, points;
    for (auto [shape, o] : t.Shapes) {
      names << QString("`%1`").arg(PVShapeName(shape));
      // The shape's name is put before its orientation only when the row has more than one shape
      // to tell apart.
      orientations << (t.Shapes.size() == 1 ? orientationText(o)
                                            : QString("%1: %2").arg(PVShapeName(shape), orientationText(o)));
    }
    for (const TDPoint& p : t.Points) points << QString("(%1, %2)").arg(p.X, 0, 'g', 15).arg(p.Y, 0, 'g', 15);
    std::printf("| %s | %d | %s | %s |\n", qPrintable(names.join(", ")), int(t.Points.size()),
                qPrintable(points.join(' ')), qPrintable(orientations.join("; ")));
  }
}

// Both writers go through this function; changing an argument here changes the golden masks as
// well as the sheet.
TRegion ShapeRegion(int shape, int size) { return PVCreateShapeRegion(shape, 0, 0, size, size, pvbDefault, 0, 0); }

int WriteSheet(const QString& file, int size, int zoom) {
  constexpr int kColumns = 10, kGap = 8, kLabel = 30;
  // The minimum of 150 leaves room for the label under small shapes. At size 64 and zoom 1 a cell
  // is 150 wide and 64 + 30 = 94 high.
  const int cellWidth = std::max(size * zoom, 150), cellHeight = size * zoom + kLabel;
  // Ten rows of ten columns are fixed here, so a shape count above 100 would run off the bottom.
  // The defaults give 1588 x 1028 pixels.
  QImage sheet(kColumns * (cellWidth + kGap) + kGap, 10 * (cellHeight + kGap) + kGap, QImage::Format_RGB32);
  sheet.fill(QColor(245, 245, 245));
  QPainter painter(&sheet);
  QFont font("Liberation Sans");
  font.setPixelSize(11);
  painter.setFont(font);
  int failures = 0;
  for (int shape = 0; shape < kPVShapeCount; ++shape) {
    // The last term centres the square in its cell. With the defaults, shape 23 stands in column 3
    // and row 2: x = 8 + 3 * 158 + 43 = 525 and y = 8 + 2 * 102 = 212.
    const int x = kGap + (shape % kColumns) * (cellWidth + kGap) + (cellWidth - size * zoom) / 2;
    const int y = kGap + (shape / kColumns) * (cellHeight + kGap);
    painter.fillRect(x, y, size * zoom, size * zoom, Qt::white);
    painter.setPen(QColor(200, 200, 200));
    // An outline drawn by drawRect covers one pixel more than the width it is given, so this frame
    // lies just outside the white square and hides none of the shape.
    painter.drawRect(x - 1, y - 1, size * zoom + 1, size * zoom + 1);
    // Needed for each shape, because a failure turns the pen red for its label.
    painter.setPen(Qt::black);
    // The first three characters of the shape's name are left off the label.
    QString label = QString("%1 %2").arg(shape).arg(QString(PVShapeName(shape)).mid(3));
    try {
      const TRegion region = ShapeRegion(shape, size);
      // Spans exclude X1, so the width is X1 - X0: at zoom 2 a span 3-7 becomes a bar 8 wide and 2
      // high, starting 6 pixels into the square.
      for (int row = 0; row < size; ++row)
        for (const TSpan& s : region.Row(row))
          painter.fillRect(x + s.X0 * zoom, y + row * zoom, (s.X1 - s.X0) * zoom, zoom, QColor(30, 30, 90));
    } catch (const std::exception& e) {
      // The cell stays in the sheet with the error added to its label, and the count only affects
      // the exit code.
      ++failures;
      label += QString(": %1").arg(e.what());
      painter.setPen(Qt::red);
      std::fprintf(stderr, "shape-dump: %s failed: %s\n", PVShapeName(shape), e.what());
    }
    painter.drawText(QRect(x - (cellWidth - size * zoom) / 2, y + size * zoom + 2, cellWidth, kLabel - 2),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, label);
  }
  painter.end();
  if (!sheet.save(file, "PNG")) {
    std::fprintf(stderr, "shape-dump: cannot write %s\n", qPrintable(file));
    return 1;
  }
  // Reached with the sheet already written, so code 1 can also mean a complete file in which some
  // shapes are marked as failed.
  return failures == 0 ? 0 : 1;
}

// One shape a line: its name, then each row's spans "x0-x1" (x1 excluded) joined by
// ",", the rows joined by " ", "." for a row without pixels.
int WriteMasks(const QString& file, int size) {
  QFile out(file);
  // Truncating discards an earlier file at once, before any region has been computed.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    std::fprintf(stderr, "shape-dump: cannot write %s\n", qPrintable(file));
    return 1;
  }
  QTextStream text(&out);
  text << "# The region of every shape in a " << size << " x " << size
       << " square (fitted to its preferred proportions, no turn,\n"
          "# modifier 0): name, then each row's spans x0-x1 (x1 excluded) joined by ',', the rows by ' ',\n"
          "# '.' for an empty row. Written by `shape-dump --masks FILE --size "
       << size << "`.\n";
  for (int shape = 0; shape < kPVShapeCount; ++shape) {
    TRegion region;
    try {
      region = ShapeRegion(shape, size);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "shape-dump: %s failed: %s\n", PVShapeName(shape), e.what());
      // Ends the run at the first shape that throws, so the file then lacks that shape and those
      // after it.
      return 1;
    }
    QStringList rows;
    for (int y = 0; y < size; ++y) {
      QStringList spans;
      for (const TSpan& s : region.Row(y)) spans << QString("%1-%2").arg(s.X0).arg(s.X1);
      // The "." keeps a place for an empty row, so the number of fields after the name equals the
      // size.
      rows << (spans.isEmpty() ? QStringLiteral(".") : spans.join(','));
    }
    text << PVShapeName(shape) << ' ' << rows.join(' ') << '\n';
  }
  // The stream holds text back in a buffer; flushing first lets a failed write show in the file's
  // error state.
  text.flush();
  return out.error() == QFile::NoError ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The sheet needs fonts, not a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  // The program name alone selects the table; ReadOptions would accept such a line too, but the
  // check for one output file would then refuse it.
  if (args.size() == 1) {
    PrintStoredOutlines();
    return 0;
  }
  QString sheet, masks;
  // Zero means that no size was given, as the two outputs have different defaults. It cannot come
  // from the command line, where sizes start at 3.
  int size = 0, zoom = 1;
  auto take = [&](const QString& a, const QString& value) {
    bool ok = true;
    if (a == "--sheet") sheet = value;
    else if (a == "--masks") masks = value;
    else if (a == "--size") size = value.toInt(&ok);
    else if (a == "--zoom") zoom = value.toInt(&ok);
    else {
      std::fprintf(stderr, "shape-dump: unknown option %s\n", qPrintable(a));
      Usage();
      return false;
    }
    // File names leave ok true, and the range tests apply only to the option just read, so an
    // unset size of 0 is not refused while another option is handled.
    if (!ok || (a == "--size" && (size < 3 || size > 1000)) || (a == "--zoom" && (zoom < 1 || zoom > 16))) {
      std::fprintf(stderr, "shape-dump: bad %s \"%s\" (size 3..1000, zoom 1..16)\n", qPrintable(a), qPrintable(value));
      return false;
    }
    return true;
  };
  if (const int exitCode = lnvtools::ReadOptions(args, "shape-dump", Usage, take); exitCode >= 0)
    return exitCode;
  // Equal emptiness means that neither or both files were named. A line with only --size or --zoom
  // therefore ends here as well.
  if (sheet.isEmpty() == masks.isEmpty()) {
    Usage();
    return 2;
  }
  if (!sheet.isEmpty()) return WriteSheet(sheet, size ? size : 64, zoom);
  return WriteMasks(masks, size ? size : 48);
}
