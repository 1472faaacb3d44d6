// The JPEG decoder against libjpeg's own decode of the same bytes: pictures
// coded in almost no data show, a cut file shows what it holds and grey
// below, and the work and memory a file asks for are weighed from its headers
// by what a valid file can need.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

#include "imaging/Decoders.h"
#include "tests/support/TestSupport.h"

using namespace lnv;

namespace {

struct TEncoding {
  J_COLOR_SPACE space = JCS_RGB;  // JCS_RGB (as YCbCr), JCS_GRAYSCALE or JCS_CMYK
  int quality = 90;
  bool subsampled = true;  // colour at half resolution both ways, as cameras write it
  bool arithmetic = false;
  bool progressive = false;  // libjpeg's usual script
  std::vector<jpeg_scan_info> scans;  // a script of our own
  int restartRows = 0;
};

QByteArray Encode(const QImage& picture, const TEncoding& how) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(picture.width());
  c.image_height = JDIMENSION(picture.height());
  c.input_components = how.space == JCS_GRAYSCALE ? 1 : how.space == JCS_CMYK ? 4 : 3;
  c.in_color_space = how.space;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, how.quality, TRUE);
  if (!how.subsampled) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
  c.arith_code = how.arithmetic;
  c.restart_in_rows = how.restartRows;
  if (how.progressive) jpeg_simple_progression(&c);
  if (!how.scans.empty()) {
    c.scan_info = how.scans.data();
    c.num_scans = int(how.scans.size());
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(std::size_t(picture.width()) * std::size_t(c.input_components));
  while (c.next_scanline < c.image_height) {
    const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(int(c.next_scanline)));
    JSAMPLE* o = row.data();
    for (int x = 0; x < picture.width(); ++x) {
      if (how.space == JCS_GRAYSCALE) {
        *o++ = JSAMPLE(qGray(in[x]));
        continue;
      }
      *o++ = JSAMPLE(qRed(in[x]));
      *o++ = JSAMPLE(qGreen(in[x]));
      *o++ = JSAMPLE(qBlue(in[x]));
      if (how.space == JCS_CMYK) *o++ = 255;  // stored as Adobe writes it: no ink is 255
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
  std::free(out);
  jpeg_destroy_compress(&c);
  return bytes;
}

// libjpeg's own decode, warnings and all, as djpeg gives it; CMYK as the
// loader turns Adobe's inverted inks into RGB.
struct TReferenceError {
  jpeg_error_mgr err;
  std::jmp_buf jump;
};

QImage Reference(const QByteArray& bytes) {
  jpeg_decompress_struct d;
  TReferenceError e;
  d.err = jpeg_std_error(&e.err);
  e.err.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<TReferenceError*>(c->err)->jump, 1); };
  e.err.output_message = [](j_common_ptr) {};
  QImage image;
  if (setjmp(e.jump)) {
    jpeg_destroy_decompress(&d);
    return {};
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&d, TRUE);
  const bool cmyk = d.jpeg_color_space == JCS_CMYK;
  d.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  jpeg_start_decompress(&d);
  image = QImage(int(d.output_width), int(d.output_height), QImage::Format_RGB32);
  while (d.output_scanline < d.output_height) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(int(d.output_scanline)));
    JSAMPROW p = reinterpret_cast<JSAMPROW>(row);
    jpeg_read_scanlines(&d, &p, 1);
    for (int x = 0; cmyk && x < image.width(); ++x) {
      const JSAMPLE* s = reinterpret_cast<const JSAMPLE*>(row) + 4 * x;
      row[x] = qRgb((s[0] * s[3] + 127) / 255, (s[1] * s[3] + 127) / 255, (s[2] * s[3] + 127) / 255);
    }
  }
  jpeg_destroy_decompress(&d);
  return image;
}

TDecoded Decode(const QByteArray& bytes) {
  return DecodePicture(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
                       TPictureFormat::Jpeg, {});
}

// The largest difference of any channel of any pixel in rows [top, bottom).
int MostDifference(const QImage& a, const QImage& b, int top = 0, int bottom = -1) {
  if (a.size() != b.size()) return 256;
  if (bottom < 0) bottom = a.height();
  int most = 0;
  for (int y = top; y < bottom; ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      most = std::max({most, std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                       std::abs(qBlue(p[x]) - qBlue(q[x]))});
  }
  return most;
}

double MeanDifference(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * a.width() * a.height());
}

QImage Drawn(int w, int h, const std::function<QRgb(int, int)>& colour) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = colour(x, y);
  }
  return image;
}

// Colours that change smoothly all over, as much of a photograph does: at
// quality 50 about 17 bits a block, much the same in every row.
QImage Photo(int w, int h) {
  return Drawn(w, h, [](int x, int y) {
    return qRgb(128 + int(100 * std::sin(x / 23.0 + y / 41.0)), 128 + int(100 * std::sin(y / 19.0) * std::cos(x / 57.0)),
                (x + 2 * y) / 8 % 256);
  });
}

TEST(DecodeJpeg, ArithmeticCodedPicturesOfAlmostNoDataShow) {
  // A gradient, a flat picture and a white page with two dark bars: 200 to
  // 3,200 bytes, less picture data than a bit for every eight blocks.
  const auto gradient = [](int, int y) {
    const auto mix = [y](int from, int to) { return from + (to - from) * y / 2159; };
    return qRgb(mix(0x1e, 0x87), mix(0x3c, 0xa8), mix(0x72, 0xd8));
  };
  const auto page = [](int x, int y) {
    const bool ink = (y >= 96 && y < 112 && x >= 96 && x < 400) || (y >= 144 && y < 160 && x >= 96 && x < 800);
    return ink ? qRgb(20, 20, 20) : qRgb(255, 255, 255);
  };
  const struct {
    const char* name;
    QImage picture;
    int quality;
  } cases[] = {
      {"gradient", Drawn(3840, 2160, gradient), 50},
      {"flat", Drawn(400, 300, [](int, int) { return qRgb(0x4a, 0x90, 0xc0); }), 75},
      {"page", Drawn(1000, 1000, page), 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEncoding how;
    how.quality = c.quality;
    how.arithmetic = true;
    const QByteArray bytes = Encode(c.picture, how);
    const TDecoded decoded = Decode(bytes);
    EXPECT_EQ(decoded.Error.toStdString(), "") << bytes.size() << " bytes";
    EXPECT_LE(MostDifference(decoded.Image, Reference(bytes)), 3);
  }
}

TEST(DecodeJpeg, ACutFileShowsWhatItHoldsAndGreyBelow) {
  // Cut at a tenth, a sequential file holds less than the two bits a block
  // that its whole picture would take.
  const QImage photo = Photo(640, 960);
  TEncoding colour, restarts, cmyk, arithmetic, progressive;
  for (TEncoding* how : {&colour, &restarts, &cmyk, &arithmetic, &progressive}) how->quality = 50;
  restarts.space = JCS_GRAYSCALE;
  restarts.restartRows = 1;
  cmyk.space = JCS_CMYK;
  arithmetic.arithmetic = true;
  progressive.progressive = true;
  const struct {
    const char* name;
    TEncoding how;
    int percent;  // of the file's bytes kept
  } cases[] = {
      {"colour", colour, 10},
      {"grey with restarts", restarts, 10},
      {"CMYK", cmyk, 10},
      {"arithmetic", arithmetic, 10},
      {"progressive", progressive, 30},  // the first scans and part of the next
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray whole = Encode(photo, c.how);
    const QByteArray cut = whole.left(whole.size() * c.percent / 100);
    const TDecoded all = Decode(whole), part = Decode(cut);
    EXPECT_EQ(all.Error.toStdString(), "");
    EXPECT_EQ(part.Error.toStdString(), "");
    if (!all.ok() || !part.ok()) continue;
    const QImage& shown = part.Image;
    // What libjpeg makes of samples of 128, as the loader shows them.
    const QRgb empty = c.how.space == JCS_CMYK ? qRgb(64, 64, 64) : qRgb(128, 128, 128);
    const QImage grey = Drawn(photo.width(), photo.height(), [empty](int, int) { return empty; });
    if (c.how.progressive) {
      // Every pixel as libjpeg decodes what the scans hold: the whole
      // picture, coarser.
      EXPECT_LE(MostDifference(shown, Reference(cut)), 3);
      EXPECT_LT(MeanDifference(shown, all.Image), MeanDifference(grey, all.Image) / 4);
      continue;
    }
    // The rows above the cut as the whole file shows them, grey from about a
    // tenth of the way down, and between the two at most the row of MCUs the
    // data ran out in and the one after it.
    const int h = shown.height();
    int held = 0, greyFrom = h;
    while (held < h && MostDifference(shown, all.Image, held, held + 1) <= 3) ++held;
    while (greyFrom > 0 && MostDifference(shown, grey, greyFrom - 1, greyFrom) == 0) --greyFrom;
    EXPECT_GE(held, 2 * 16);
    EXPECT_LE(greyFrom, h / 4);
    EXPECT_LE(greyFrom - held, 3 * 16);
    // Where libjpeg decodes the rows below from no data, they come out the
    // same (the arithmetic decoder makes up data of its own).
    if (!c.how.arithmetic) {
      EXPECT_LE(MostDifference(shown, Reference(cut)), 3);
    }
  }
}

// Where the picture data of the first scan begins.
qsizetype FirstScanData(const QByteArray& jpeg) {
  const qsizetype sos = jpeg.indexOf("\xFF\xDA");
  return sos < 0 ? -1 : sos + 2 + (std::uint8_t(jpeg[sos + 2]) << 8 | std::uint8_t(jpeg[sos + 3]));
}

TEST(DecodeJpeg, OnlyAWholeFileIsRefusedForTooLittleData) {
  // Each holds exactly the least data its picture can be coded in: two bits
  // a block in a sequential scan, one in a progressive DC scan. One byte
  // less, a whole file is damaged; a cut one shows what it holds, and one cut
  // before any picture data is a file that ends early.
  const struct {
    const char* file;
    bool whole;
    const char* reason;  // nullptr: shown
  } cases[] = {
      {"least-256x256.jpg", true, "damaged JPEG file"},
      {"least-256x256.jpg", false, nullptr},
      {"least-progressive-256x256.jpg", true, "damaged JPEG file"},
      {"least-progressive-256x256.jpg", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << (c.whole ? " whole" : " cut"));
    QFile file(lnvtest::dataDir() + "/bombs/" + c.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    const qsizetype data = FirstScanData(bytes);
    bytes.remove(data, 1);
    if (!c.whole) bytes.chop(2);  // the end marker
    const TDecoded decoded = Decode(bytes);
    EXPECT_EQ(decoded.Error.toStdString(), c.reason ? c.reason : "");
    if (decoded.ok()) {
      EXPECT_EQ(decoded.Image.pixel(255, 255), qRgb(128, 128, 128));
    }
    EXPECT_EQ(Decode(bytes.left(data)).Error.toStdString(), "file ends early");
  }
}

TEST(DecodeJpeg, AScanHeaderShorterThanItsOwnFieldsIsDamaged) {
  // Its length says 1 byte, where it needs 6 or more: the walk over the file
  // reads no further than the file.
  const QByteArray picture = Encode(Photo(16, 16), {});
  const QByteArray bytes = picture.left(picture.indexOf("\xFF\xDA")) + QByteArray("\xFF\xDA\x00\x01\x01", 5);
  const std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());  // nothing past its end, not even a zero
  EXPECT_EQ(DecodePicture(exact.data(), exact.size(), TPictureFormat::Jpeg, {}).Error.toStdString(),
            "damaged JPEG file");
}

jpeg_scan_info Scan(std::initializer_list<int> components, int ss, int se, int ah, int al) {
  jpeg_scan_info scan{};
  for (int c : components) scan.component_index[scan.comps_in_scan++] = c;
  scan.Ss = ss;
  scan.Se = se;
  scan.Ah = ah;
  scan.Al = al;
  return scan;
}

// The bytes with the scan whose header `which` picks repeated `copies` more
// times right after it, its data with it.
QByteArray RepeatScan(const QByteArray& jpeg, const std::function<bool(const std::uint8_t*)>& which, int copies) {
  const auto* d = reinterpret_cast<const std::uint8_t*>(jpeg.constData());
  const qsizetype n = jpeg.size();
  for (qsizetype p = 2; p + 4 <= n;) {
    const qsizetype header = p + 2 + (d[p + 2] << 8 | d[p + 3]);
    if (d[p + 1] != 0xDA) {
      p = header;
      continue;
    }
    qsizetype end = header;
    while (end + 1 < n && !(d[end] == 0xFF && d[end + 1] != 0 && (d[end + 1] < 0xD0 || d[end + 1] > 0xD7))) ++end;
    if (which(d + p + 4)) return jpeg.left(end) + jpeg.mid(p, end - p).repeated(copies) + jpeg.mid(end);
    p = end;
  }
  ADD_FAILURE() << "no such scan";
  return jpeg;
}

TEST(DecodeJpeg, ScansThatGoOverACoefficientMoreOftenThanAValidFileCanAreRefused) {
  // A valid progression sends each coefficient once and refines it at most
  // 13 times. A script in two steps touches each coefficient twice; the
  // luminance's refinement scan repeated 12 more times touches its AC
  // coefficients 14 times, 13 more times once too often. Each scan visits
  // every block of its components: sending each coefficient alone in two steps
  // is valid, but costs more visits than any picture needs.
  const QImage photo = Photo(64, 64);
  TEncoding usual, oneEach, twoSteps, narrow;
  usual.progressive = true;
  oneEach.subsampled = twoSteps.subsampled = false;
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 64; ++k) oneEach.scans.push_back(Scan({c}, k, k, 0, 0));  // 192 scans
  twoSteps.scans = {Scan({0, 1, 2}, 0, 0, 0, 1), Scan({0, 1, 2}, 0, 0, 1, 0)};
  narrow.scans = twoSteps.scans;
  narrow.subsampled = false;
  for (int k = 1; k < 64; ++k) {
    narrow.scans.push_back(Scan({0}, k, k, 0, 1));
    narrow.scans.push_back(Scan({0}, k, k, 1, 0));
  }
  for (int c = 1; c < 3; ++c) {
    narrow.scans.push_back(Scan({c}, 1, 63, 0, 1));
    narrow.scans.push_back(Scan({c}, 1, 63, 1, 0));
  }
  for (int c = 0; c < 3; ++c) {
    twoSteps.scans.push_back(Scan({c}, 1, 63, 0, 1));
    twoSteps.scans.push_back(Scan({c}, 1, 63, 1, 0));
  }
  const QByteArray twoStepBytes = Encode(photo, twoSteps);
  const auto lumaRefinement = [](const std::uint8_t* h) { return h[0] == 1 && h[1] == 1 && h[3] == 1 && h[5] == 0x10; };
  const struct {
    const char* name;
    QByteArray bytes;
    const char* reason;  // nullptr: shown as libjpeg shows it
  } cases[] = {
      {"libjpeg's usual script", Encode(photo, usual), nullptr},
      {"one coefficient a scan", Encode(photo, oneEach), nullptr},
      {"14 times", RepeatScan(twoStepBytes, lumaRefinement, 12), nullptr},
      {"15 times", RepeatScan(twoStepBytes, lumaRefinement, 13), "more work than a picture of this size needs"},
      {"each luminance coefficient alone in two steps", Encode(photo, narrow), "more work than a picture of this size needs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TDecoded decoded = Decode(c.bytes);
    EXPECT_EQ(decoded.Error.toStdString(), c.reason ? c.reason : "");
    if (!c.reason) {
      EXPECT_LE(MostDifference(decoded.Image, Reference(c.bytes)), 3);
    }
  }
}

// The process-wide limits as they were, whatever a test sets.
struct TLimitsKept {
  const TPictureLimits saved = PictureLimits();
  ~TLimitsKept() { PictureLimits() = saved; }
};

TEST(DecodeJpeg, AFileOfManyScansIsRefusedWhenItsCoefficientsPassTheBudget) {
  // Such a file keeps two bytes a sample of every component: a colour
  // picture at full resolution 6 bytes a pixel, more than the budget of 4
  // a pixel of the largest picture allowed; at half resolution 3, grey 2.
  const QImage photo = Photo(256, 256);
  TEncoding full, half, grey, baseline;
  full.progressive = half.progressive = grey.progressive = true;
  full.subsampled = baseline.subsampled = false;
  grey.space = JCS_GRAYSCALE;
  const struct {
    const char* name;
    TEncoding how;
    const char* reason;
  } cases[] = {
      {"colour at full resolution", full, "too large to show here"},
      {"colour at half resolution", half, nullptr},
      {"grey", grey, nullptr},
      {"baseline", baseline, nullptr},  // one scan, decoded row by row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = Encode(photo, c.how);
    {
      const TLimitsKept kept;
      PictureLimits().MaxPixels = 256 * 256;
      const TDecoded decoded = Decode(bytes);
      EXPECT_EQ(decoded.Error.toStdString(), c.reason ? c.reason : "");
      EXPECT_FALSE(decoded.OverBudget);
    }
    // Refused for a thread's budget alone, the loader can try again without it.
    const TThreadPixelBudget budget(256 * 256);
    const TDecoded decoded = Decode(bytes);
    EXPECT_EQ(decoded.Error.toStdString(), c.reason ? c.reason : "");
    EXPECT_EQ(decoded.OverBudget, bool(c.reason));
  }
  // At the widest picture libjpeg's row buffers come beside the budget: one
  // whose coefficients take all of it is shown.
  const QByteArray wide = Encode(Photo(20000, 16), full);
  const std::int64_t coefficients = 3 * 2500 * 2 * 64 * 2;
  for (const std::int64_t more : {0, 1}) {
    const TLimitsKept kept;
    PictureLimits().MaxPixels = coefficients / 4 - more;
    EXPECT_EQ(Decode(wide).Error.toStdString(), more ? "too large to show here" : "") << more;
  }
}

}  // namespace
