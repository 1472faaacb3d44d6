// effect-sheet: draws frames of chosen effects through the engine's frame-on-demand
// mode and lays them out as one PNG contact sheet, one row per effect.
//
//   effect-sheet [--effects 1-30,117] [--percents 10,30,50,70,90] [--size 160x120]
//                [--source FILE --target FILE] [-o effect-sheet.png]
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "imaging/ImgIO.h"
#include "transitions/TransitionEffects.h"
#include "transitions/TransitionList.h"
#include "tools/ToolOptions.h"

using namespace lnv;

namespace {

// Turns command-line choices into a contact sheet in three stages. Options are parsed first into
// lists of effects and percents, a frame size and file names, with defaults for whatever is left
// out. Then the two pictures are drawn or loaded at exactly the frame size, and the sheet is
// measured and checked against limits before it is allocated. Last, an engine of its own renders
// the frames of a row from left to right. An engine that throws costs only its own row: the sheet
// is still written, and the exit code becomes 1.
constexpr int kLabelWidth = 210;
constexpr int kGap = 6;
constexpr int kHeaderHeight = 24;

void Usage() {
  std::fprintf(stderr,
               "usage: effect-sheet [--effects LIST] [--percents LIST] [--size WxH]\n"
               "                    [--source FILE --target FILE] [-o FILE]\n"
               "  --effects   effect numbers and ranges, e.g. 1-30,117 (default: 1-249)\n"
               "  --percents  progress of each column, 0..100 (default: 10,30,50,70,90)\n"
               "  --size      size of one frame (default: 160x120)\n"
               "  --source, --target  the before and after pictures (default: built-in)\n"
               "  -o          the PNG to write (default: effect-sheet.png)\n");
}

// Expands the list in the order given and keeps duplicates, so "1-3,7" gives 1, 2, 3, 7 and "5,5"
// gives two equal rows. One bad part refuses the whole list. Empty parts are skipped, but a list
// with nothing else in it is refused too.
std::optional<std::vector<int>> ParseEffects(const QString& text) {
  std::vector<int> effects;
  for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
    const QStringList ends = part.split('-');
    if (ends.size() > 2) return std::nullopt;
    // ok2 starts out true because a single number has no second end to parse. A leading minus, as
    // in "-5", splits into an empty first end, which fails to parse and clears ok1.
    bool ok1 = false, ok2 = true;
    const int first = ends[0].trimmed().toInt(&ok1);
    const int last = ends.size() == 2 ? ends[1].trimmed().toInt(&ok2) : first;
    if (!ok1 || !ok2 || first < 1 || last > pvttPanZoom || first > last) return std::nullopt;
    for (int k = first; k <= last; ++k) effects.push_back(k);
  }
  if (effects.empty()) return std::nullopt;
  return effects;
}

// Percents keep their order and may repeat, since each becomes a column of the sheet. Fractions
// such as 12.5 are accepted.
std::optional<std::vector<float>> ParsePercents(const QString& text) {
  std::vector<float> percents;
  for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const float p = part.trimmed().toFloat(&ok);
    if (!ok || p < 0.f || p > 100.f) return std::nullopt;
    percents.push_back(p);
  }
  if (percents.empty()) return std::nullopt;
  return percents;
}

// Lower-casing first lets "160X120" pass as well as "160x120". The count of parts is tested before
// either is indexed.
std::optional<QSize> ParseSize(const QString& text) {
  const QStringList wh = text.toLower().split('x');
  bool ok1 = false, ok2 = false;
  if (wh.size() != 2) return std::nullopt;
  const int w = wh[0].toInt(&ok1), h = wh[1].toInt(&ok2);
  if (!ok1 || !ok2 || w < 2 || h < 2 || w > 4000 || h > 4000) return std::nullopt;
  return QSize(w, h);
}

// Two pictures that differ in every part of the frame, so any region an effect
// reveals shows at once: a cool grid with a ring, a warm field with stripes.
QImage BuiltInPicture(QSize size, bool target) {
  // RGB32 is also what CellPicture returns, so the engine gets the same pixel format from drawn
  // and loaded pictures.
  QImage img(size, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const int w = size.width(), h = size.height();
  if (!target) {
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(20, 40, 120));
    g.setColorAt(1, QColor(40, 160, 200));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(QColor(230, 240, 255), 1));
    // The lower bound of 4 keeps the step above zero: at a width below 8, w / 8 is 0 and the loop
    // would not end. At 160 wide the step is 20.
    for (int x = 0; x < w; x += std::max(4, w / 8)) p.drawLine(x, 0, x, h);
    for (int y = 0; y < h; y += std::max(4, h / 6)) p.drawLine(0, y, w, y);
    p.setPen(QPen(QColor(255, 255, 255), std::max(2, w / 40)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(w / 2.0, h / 2.0), w / 4.0, h / 4.0);
  } else {
    QLinearGradient g(0, h, w, 0);
    g.setColorAt(0, QColor(200, 60, 10));
    g.setColorAt(1, QColor(250, 200, 40));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 20, 40));
    const int stripe = std::max(4, w / 10);
    // A band leans right by h on its way up, so starting at -h makes the first one reach the top
    // left corner. At 160x120 a stripe is 16 wide, bands start every 32 pixels, and the first runs
    // from (-120, 120) to (0, 0).
    for (int x = -h; x < w; x += 2 * stripe) {
      QPainterPath band;
      band.moveTo(x, h);
      band.lineTo(x + stripe, h);
      band.lineTo(x + stripe + h, 0);
      band.lineTo(x + h, 0);
      band.closeSubpath();
      p.drawPath(band);
    }
    p.setBrush(QColor(20, 20, 20));
    p.drawRect(QRectF(w * 0.35, h * 0.3, w * 0.3, h * 0.4));
  }
  return img;
}

// Read as the program reads a picture, so that what it refuses (a FIFO that
// would never end, a file too large) is refused here too, for the same reason.
std::optional<QImage> CellPicture(const QString& file, QSize size, QString& error) {
  const QImage img = LoadPicture(file, true, true, &error);
  // LoadPicture has been given error to fill in, and the caller prints it as the reason.
  if (img.isNull()) return std::nullopt;
  // The aspect ratio is given up so that the picture has exactly the cell's size, which the column
  // positions and the other picture share.
  return img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

// Takes the name from the transition list if there is a row for the number. Pan Zoom gets its name
// here when the list has none, and any other number stands alone.
QString EffectLabel(int effect) {
  if (const TEffect* row = PVTransitionList(effect)) return QString("%1  %2").arg(effect).arg(row->Name);
  return effect == pvttPanZoom ? QString("%1  Pan Zoom").arg(effect) : QString::number(effect);
}

}  // namespace

int main(int argc, char** argv) {
  // The sheet needs fonts, not a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The platform variable has to be set before this object is built, and the object has to exist
  // before text is drawn with a font.
  QGuiApplication app(argc, argv);

  std::vector<int> effects;
  // The default run stops at 249, so Pan Zoom is drawn only when --effects names it.
  for (int k = 1; k <= 249; ++k) effects.push_back(k);
  std::vector<float> percents = {10, 30, 50, 70, 90};
  QSize size(160, 120);
  QString sourceFile, targetFile, output = "effect-sheet.png";

  // Stores an option's value only after it has parsed, so a refused value leaves the earlier one
  // in place. A repeated option overwrites the one before. Returning false makes ReadOptions end
  // with code 2 without printing anything itself, which is why each refusal prints its message
  // here.
  auto take = [&](const QString& a, const QString& value) {
    if (a == "--effects") {
      auto parsed = ParseEffects(value);
      if (!parsed) {
        std::fprintf(stderr, "effect-sheet: bad effect list \"%s\" (numbers 1..250)\n", qPrintable(value));
        return false;
      }
      effects = *parsed;
    } else if (a == "--percents") {
      auto parsed = ParsePercents(value);
      if (!parsed) {
        std::fprintf(stderr, "effect-sheet: bad percent list \"%s\" (numbers 0..100)\n", qPrintable(value));
        return false;
      }
      percents = *parsed;
    } else if (a == "--size") {
      auto parsed = ParseSize(value);
      if (!parsed) {
        std::fprintf(stderr, "effect-sheet: bad size \"%s\" (WxH, 2..4000 each)\n", qPrintable(value));
        return false;
      }
      size = *parsed;
    } else if (a == "--source") {
      sourceFile = value;
    } else if (a == "--target") {
      targetFile = value;
    } else if (a == "-o") {
      output = value;
    } else {
      std::fprintf(stderr, "effect-sheet: unknown option %s\n", qPrintable(a));
      Usage();
      return false;
    }
    return true;
  };
  if (const int exitCode = lnvtools::ReadOptions(app.arguments(), "effect-sheet", Usage, take); exitCode >= 0)
    return exitCode;

  // Drawn only after all options are read, because --size may come after --source or --target on
  // the line.
  QImage source = BuiltInPicture(size, false), target = BuiltInPicture(size, true);
  // The pairs hold pointers, so although the loop copies them, the assignment at the end replaces
  // source or target itself.
  for (auto [file, picture] : {std::pair{&sourceFile, &source}, std::pair{&targetFile, &target}}) {
    // A file that was not named leaves the built-in picture in place, so one side can be loaded
    // and the other drawn.
    if (file->isEmpty()) continue;
    QString why;
    auto loaded = CellPicture(*file, size, why);
    if (!loaded) {
      std::fprintf(stderr, "effect-sheet: cannot read the picture %s: %s\n", qPrintable(*file), qPrintable(why));
      return 1;
    }
    *picture = *loaded;
  }

  const int columns = int(percents.size());
  // With the defaults this gives 210 + 5 * 166 + 6 = 1046 pixels.
  const int sheetWidth = kLabelWidth + columns * (size.width() + kGap) + kGap;
  // Computed in 64 bits because a list may name many effects. The default 249 rows give 24 + 249 *
  // 126 + 6 = 31404.
  const qint64 sheetHeight = kHeaderHeight + qint64(effects.size()) * (size.height() + kGap) + kGap;
  // Must come before the allocation: the height limit also guarantees that the cast to int below
  // keeps the value. 400 million pixels at four bytes each are about 1.6 GB.
  if (sheetHeight > 60000 || qint64(sheetWidth) * sheetHeight > 400'000'000) {
    std::fprintf(stderr, "effect-sheet: the sheet would be too large; choose fewer effects or a smaller size\n");
    return 2;
  }
  QImage sheet(sheetWidth, int(sheetHeight), QImage::Format_RGB32);
  // A QImage that could not get its memory is null rather than throwing.
  if (sheet.isNull()) {
    std::fprintf(stderr, "effect-sheet: not enough memory for the sheet\n");
    return 1;
  }
  sheet.fill(QColor(245, 245, 245));
  QPainter painter(&sheet);
  QFont font("Liberation Sans");
  font.setPixelSize(12);
  painter.setFont(font);
  painter.setPen(Qt::black);
  for (int c = 0; c < columns; ++c)
    painter.drawText(QRect(kLabelWidth + c * (size.width() + kGap), 0, size.width(), kHeaderHeight), Qt::AlignCenter,
                     QString("%1 %").arg(double(percents[size_t(c)])));

  int failures = 0;
  for (size_t row = 0; row < effects.size(); ++row) {
    const int effect = effects[row];
    // Rows start below the header and are one frame plus one gap apart: at the default size row 2
    // starts at 24 + 2 * 126 = 276.
    const int y = kHeaderHeight + int(row) * (size.height() + kGap);
    // Set again for every row because a failed row leaves the pen red.
    painter.setPen(Qt::black);
    painter.drawText(QRect(kGap, y, kLabelWidth - 2 * kGap, size.height()), Qt::AlignVCenter | Qt::TextWordWrap,
                     EffectLabel(effect));
    try {
      // A new engine for the row means no state carries over from the previous effect. Transition,
      // full image and pan rectangles are all set before PrepareBitmap, and the frames are asked
      // for after it.
      TPVTransitionEffects engine(nullptr);
      engine.SetTransition(TPVTransitionType(effect));
      engine.SetFullImage(&source);
      if (effect == pvttPanZoom) {
        // A pan from the top left to the bottom right of the source.
        TRect start, end;
        // The source was already brought to the frame size, so view and picture have equal
        // dimensions here.
        GetPanZoomEffectStartEndRects(size.width(), size.height(), source.width(), source.height(),
                                      pvpzPanTopLeftToBottomRight, 40, start, end);
        engine.SetStartRect(start);
        engine.SetEndRect(end);
      }
      engine.PrepareBitmap(source, target);
      for (int c = 0; c < columns; ++c) {
        // Starts null for each column, so a frame does not build on the pixels of the one before.
        QImage frame;
        engine.CreateBitmap(percents[size_t(c)], frame);
        painter.drawImage(kLabelWidth + c * (size.width() + kGap), y, frame);
      }
    } catch (const std::exception& e) {
      // Frames drawn before the exception stay on the sheet, and the message is painted across
      // them.
      ++failures;
      painter.setPen(Qt::red);
      painter.drawText(QRect(kLabelWidth, y, sheetWidth - kLabelWidth, size.height()), Qt::AlignCenter,
                       QString("failed: %1").arg(e.what()));
      std::fprintf(stderr, "effect-sheet: effect %d failed: %s\n", effect, e.what());
    }
  }
  // Painting has to be finished before the image is saved.
  painter.end();

  // The format is named explicitly, so the file is a PNG whatever its extension.
  if (!sheet.save(output, "PNG")) {
    std::fprintf(stderr, "effect-sheet: cannot write %s\n", qPrintable(output));
    return 1;
  }
  std::printf("%s: %zu effects x %d frames\n", qPrintable(output), effects.size(), columns);
  return failures ? 1 : 0;
}
