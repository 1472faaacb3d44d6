// The hostile and heavy files, and the run that moves the show onto one.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "app/FormMain.h"
#include "app/Settings.h"
#include "app/SlideShow.h"
#include "bench/responsiveness/Responsiveness.h"
#include "imaging/PictureLoader.h"

using namespace lnv;

namespace resp {

namespace {

// A JPEG of the picture, grey or in colour (at full resolution), with the
// scans the script gives (none: baseline), Huffman or arithmetic coded.
QByteArray Jpeg(int w, int h, const std::vector<jpeg_scan_info>& scans, bool noisy, int components = 1,
                bool arithmetic = false) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The standard error manager ends the process on a fatal error, so no call below needs its
  // result checked.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = components;
  c.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  // jpeg_set_defaults halves the chroma of a colour picture by giving the first component factors
  // of 2. Setting them to 1 keeps full resolution, and has to come after the defaults.
  c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
  c.arith_code = arithmetic;
  if (!scans.empty()) {
    // The library keeps the pointer and not a copy, so `scans` must live until the compression is
    // finished.
    c.scan_info = scans.data();
    c.num_scans = int(scans.size());
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(w) * std::size_t(components));
  std::uint32_t seed = 1;
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < w * components; ++x) {
      // A fixed seed gives the same noise on every run. The top byte is taken because the low bits
      // of such a generator repeat after a few steps.
      seed = seed * 134775813u + 1;
      row[std::size_t(x)] = noisy ? JSAMPLE(seed >> 24) : JSAMPLE((x + int(c.next_scanline)) & 0xFF);
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  // jpeg_mem_dest allocated the buffer with malloc, so the bytes are copied out first and the
  // buffer then freed by hand.
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
  std::free(out);
  jpeg_destroy_compress(&c);
  return bytes;
}

// 499 scans of one component: the DC coefficient in three steps of
// precision, then coefficients 1 to 62 each alone in eight.
std::vector<jpeg_scan_info> ManyScans() {
  std::vector<jpeg_scan_info> s;
  // Ss to Se is the range of coefficients. Ah is the bit position the previous scan reached, 0 for
  // a first scan, and Al the one this scan reaches.
  auto add = [&](int ss, int se, int ah, int al) {
    jpeg_scan_info i{};
    i.comps_in_scan = 1;
    i.component_index[0] = 0;
    i.Ss = ss;
    i.Se = se;
    i.Ah = ah;
    i.Al = al;
    s.push_back(i);
  };
  add(0, 0, 0, 2);
  add(0, 0, 2, 1);
  add(0, 0, 1, 0);
  // Each coefficient takes one first scan at bit 7 and seven refinements, each with Ah one above
  // Al: 7 to 6, down to 1 to 0. That makes 3 + 62 * 8 = 499 scans.
  for (int k = 1; k <= 62; ++k) {
    add(k, k, 0, 7);
    for (int al = 6; al >= 0; --al) add(k, k, al + 1, al);
  }
  return s;
}

// The frame header's size set to what the file only claims.
QByteArray ClaimSize(QByteArray jpeg, int w, int h) {
  // Starts behind the two bytes of the start marker and steps from segment to segment. A segment's
  // length counts its own two bytes but not the marker, hence the 2 added to each step.
  for (qsizetype p = 2; p + 9 < jpeg.size();) {
    const auto m = std::uint8_t(jpeg[p + 1]);
    // The frame headers Jpeg can write: baseline, progressive, and the same two with arithmetic
    // coding. Behind marker, length and precision the height comes before the width, so
    // 19999x10000 is stored as 27 10 4E 1F.
    if (m == 0xC0 || m == 0xC2 || m == 0xC9 || m == 0xCA) {
      jpeg[p + 5] = char(h >> 8);
      jpeg[p + 6] = char(h & 0xFF);
      jpeg[p + 7] = char(w >> 8);
      jpeg[p + 8] = char(w & 0xFF);
      return jpeg;
    }
    p += 2 + (std::uint8_t(jpeg[p + 2]) << 8 | std::uint8_t(jpeg[p + 3]));
  }
  Die("no frame header");
}

QByteArray CutAfterScanHeader(const QByteArray& jpeg, int keep) {
  const qsizetype sos = jpeg.indexOf("\xFF\xDA");
  if (sos < 0) Die("no scan");
  // The scan header's length leads to the first byte of coded data; `keep` bytes of that data
  // stay, without an end marker.
  const qsizetype data = sos + 2 + (std::uint8_t(jpeg[sos + 2]) << 8 | std::uint8_t(jpeg[sos + 3]));
  return jpeg.left(data + keep);
}

// Only the low 16 bits are written; higher ones are dropped without notice. GIF and metafiles take
// the little-endian pair, PNG and JPEG 2000 the big-endian one.
void PutLe16(QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
void PutLe32(QByteArray& b, std::uint32_t v) { PutLe16(b, int(v & 0xFFFF)), PutLe16(b, int(v >> 16)); }
void PutBe16(QByteArray& b, int v) { b.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF)); }
void PutBe32(QByteArray& b, std::uint32_t v) { PutBe16(b, int(v >> 16)), PutBe16(b, int(v & 0xFFFF)); }

void PngChunk(QByteArray& png, const char* type, const QByteArray& data) {
  // The length counts the data alone, while the checksum covers the type and the data.
  PutBe32(png, std::uint32_t(data.size()));
  const QByteArray body = QByteArray(type, 4) + data;
  png += body;
  PutBe32(png, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

}  // namespace

// A grey PNG of zeros, deflated row by row.
QByteArray ZeroPng(int w, int h) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8), ihdr;
  PutBe32(ihdr, std::uint32_t(w));
  PutBe32(ihdr, std::uint32_t(h));
  // Eight bits a sample, grey, then the standard compression and filter methods and no interlace.
  ihdr.append("\x08\x00\x00\x00\x00", 5);
  PngChunk(png, "IHDR", ihdr);
  z_stream z{};
  deflateInit(&z, 9);
  // One byte more than the width, because every PNG row starts with its filter type, here 0 for
  // none. At 19999x10000 the raw data comes to 200,000,000 bytes, of which only this one row is
  // held in memory.
  const std::vector<Bytef> row(std::size_t(w) + 1, 0);
  QByteArray idat;
  std::vector<Bytef> out(1 << 16);
  // The turn with y == h brings no input and only finishes the stream; without it the last
  // compressed bytes would be lost.
  for (int y = 0; y <= h; ++y) {
    z.next_in = const_cast<Bytef*>(row.data());
    z.avail_in = y < h ? uInt(row.size()) : 0;
    const int flush = y < h ? Z_NO_FLUSH : Z_FINISH;
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      deflate(&z, flush);
      idat.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  PngChunk(png, "IDAT", idat);
  PngChunk(png, "IEND", {});
  return png;
}


namespace {

// The grey 16 x 16 PNG with `count` compressed text chunks after its header,
// each of `bytes` letters.
QByteArray TextPng(int count, int bytes) {
  const QByteArray text(bytes, 'x');
  // On entry `size` is the room in `packed`, on return the length used, to which the array is then
  // cut.
  uLongf size = compressBound(uLong(text.size()));
  QByteArray packed(qsizetype(size), 0);
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.constData()),
                uLong(text.size()), 9) != Z_OK)
    Die("cannot compress");
  packed.resize(qsizetype(size));
  QByteArray png = ZeroPng(16, 16), chunks;
  // The text is packed once and shared by all chunks; only the keyword differs. The two zero bytes
  // are the keyword's terminator and the compression method. 300 chunks of 7,900,000 letters
  // unpack to 2.37 GB.
  for (int k = 0; k < count; ++k) PngChunk(chunks, "zTXt", "note" + QByteArray::number(k) + QByteArray(2, 0) + packed);
  // The signature takes 8 bytes and the whole header chunk 25: length 4, type 4, data 13, checksum
  // 4. The chunks therefore land right before the picture data.
  return png.insert(8 + 25, chunks);
}

// A JPEG 2000 code stream of 8-bit components without a wavelet transform, in
// tiles of `tile` pixels a side (0: one tile), each a tile-part of one empty
// packet a component; without tiles, the main header alone.
QByteArray J2k(int w, int h, int components, int tile, bool tiles) {
  auto segment = [](QByteArray& out, int marker, const QByteArray& body) {
    PutBe16(out, marker);
    // The length includes its own two bytes and must fit 16 bits. With 16384 components the size
    // segment reaches 38 + 3 * 16384 = 49190.
    PutBe16(out, int(body.size()) + 2);
    out += body;
  };
  const int tw = tile ? tile : w, th = tile ? tile : h;
  QByteArray siz;
  PutBe16(siz, 0);
  // The order is picture size, picture offset, tile size, tile offset.
  for (int v : {w, h, 0, 0, tw, th, 0, 0}) PutBe32(siz, std::uint32_t(v));
  PutBe16(siz, components);
  // Each component is unsigned, of 8 bits (stored as 7), and not subsampled.
  for (int c = 0; c < components; ++c) siz.append("\x07\x01\x01", 3);
  QByteArray out("\xFF\x4F", 2);
  segment(out, 0xFF51, siz);
  // One quality layer and no decomposition levels, so a tile has a single resolution and needs
  // just one packet for each component.
  segment(out, 0xFF52, QByteArray("\0\0\0\x01\0\0\x04\x04\0\x01", 10));
  segment(out, 0xFF5C, QByteArray("\x40\x40", 2));
  // Both divisions round up, so that partial tiles at the right and bottom edges count too.
  const int count = ((w + tw - 1) / tw) * ((h + th - 1) / th);
  for (int t = 0; tiles && t < count; ++t) {
    QByteArray sot;
    PutBe16(sot, t);
    // The tile-part's length: 12 bytes of this segment with its marker, 2 for the start-of-data
    // marker, and one for each component. Three components give 17.
    PutBe32(sot, std::uint32_t(14 + components));
    sot.append("\0\x01", 2);
    segment(out, 0xFF90, sot);
    PutBe16(out, 0xFF93);
    // A packet header whose first bit is 0 says that the packet is empty, so one zero byte is a
    // whole packet.
    out += QByteArray(components, 0);
  }
  PutBe16(out, 0xFFD9);
  return out;
}

// A GIF whose screen is w x h and whose one frame is a single white pixel,
// transparent or not.
QByteArray ScreenGif(int w, int h, bool transparent) {
  QByteArray gif("GIF89a");
  PutLe16(gif, w);
  PutLe16(gif, h);
  // The flag byte announces a global table of two colours; background index and aspect follow,
  // then black as entry 0 and white as entry 1.
  gif.append("\x80\0\0\0\0\0\xFF\xFF\xFF", 9);
  // The transparent index is 0, while the pixel below uses index 1.
  if (transparent) gif.append("\x21\xF9\x04\x01\0\0\0\0", 8);
  // The frame's place and its size of 1 x 1, then the pixel as three codes of 3 bits: clear (4),
  // colour 1, end (5). The final byte closes the file.
  gif.append("\x2C\0\0\0\0\x01\0\x01\0\0\x02\x02\x4C\x01\0\x3B", 16);
  return gif;
}

// A run-length TGA of one colour, each row in runs of at most 128 pixels.
QByteArray RleTga(int w, int h) {
  QByteArray tga(18, 0);
  // Type 10 is run-length coded true colour, here with 24 bits a pixel.
  tga[2] = 10;
  tga[12] = char(w & 0xFF);
  tga[13] = char(w >> 8);
  tga[14] = char(h & 0xFF);
  tga[15] = char(h >> 8);
  tga[16] = 24;
  QByteArray row;
  // A run's first byte has the top bit set and the length less one below it. A row of 19999 pixels
  // makes 156 runs of 128 and one of 31, 157 * 4 = 628 bytes, so 10000 rows take about 6.3 MB.
  for (int left = w; left > 0; left -= 128) row.append(char(0x80 | (std::min(left, 128) - 1))).append("\x40\x80\xC0", 3);
  tga.reserve(18 + row.size() * h);
  for (int y = 0; y < h; ++y) tga += row;
  return tga;
}


// A placeable metafile of w x h units at 96 units an inch with `count` ellipses.
QByteArray Metafile(int w, int h, int count) {
  QByteArray place;
  PutLe32(place, 0x9AC6CDD7u);
  PutLe16(place, 0);
  // The bounds are signed 16-bit values, so w and h have to stay below 32768.
  for (int v : {0, 0, w, h, 96}) PutLe16(place, v);
  PutLe32(place, 0);
  int sum = 0;
  // The checksum is the exclusive or of the ten 16-bit words before it, so it can only be formed
  // once those 20 bytes are complete.
  for (int i = 0; i < 20; i += 2) sum ^= std::uint8_t(place[i]) | std::uint8_t(place[i + 1]) << 8;
  PutLe16(place, sum);
  QByteArray records;
  auto record = [&](int function, std::initializer_list<int> params) {
    // Sizes are in 16-bit words: two for the size itself, one for the function and one for each
    // parameter. An ellipse takes 7, the largest record here, which is also what the header states
    // below.
    PutLe32(records, std::uint32_t(3 + params.size()));
    PutLe16(records, function);
    for (int p : params) PutLe16(records, p);
  };
  record(0x020B, {0, 0});  // window origin
  record(0x020C, {h, w});  // window extent
  for (int i = 0; i < count; ++i) {
    // The strides scatter ellipses of 40 x 40 over the frame; at 800x600, number 21 lies at x =
    // 777 % 760 = 17, y = 1113 % 560 = 553. The max keeps the divisor positive in a frame of 40
    // units or less.
    const int x = (i * 37) % std::max(1, w - 40), y = (i * 53) % std::max(1, h - 40);
    // Metafile parameters run backwards: bottom, right, top, left. A single ellipse fills the
    // whole frame instead.
    record(0x0418, {count == 1 ? h : y + 40, count == 1 ? w : x + 40, count == 1 ? 0 : y, count == 1 ? 0 : x});
  }
  record(0x0000, {});
  QByteArray header;
  PutLe16(header, 1);
  PutLe16(header, 9);
  PutLe16(header, 0x0300);
  // The size in words covers this 18-byte header and the records, but not the placeable header in
  // front.
  PutLe32(header, std::uint32_t((18 + records.size()) / 2));
  PutLe16(header, 0);
  PutLe32(header, 7);
  PutLe16(header, 0);
  return place + header + records;
}

QByteArray Arithmetic(bool progressive) {
  std::vector<jpeg_scan_info> scans;
  if (progressive) {
    // First one scan with the DC coefficients of all three components, then one each for
    // coefficients 1 to 63, since a progressive AC scan may hold only one component. That makes
    // four scans; without `progressive` the list stays empty and the file is sequential.
    for (int ss : {0, 1}) {
      jpeg_scan_info i{};
      i.comps_in_scan = ss ? 1 : 3;
      for (int c = 0; c < 3; ++c) i.component_index[c] = ss ? 0 : c;
      i.Ss = ss;
      i.Se = ss ? 63 : 0;
      scans.push_back(i);
      for (int c = 1; ss && c < 3; ++c) {
        i.component_index[0] = c;
        scans.push_back(i);
      }
    }
  }
  return ClaimSize(Jpeg(16, 16, scans, true, 3, true), 19999, 10000);
}

// The lambdas capture nothing and so convert to plain function pointers; no file is built until
// its `make` is called. The second column is only text, so it has to be kept in step with the
// sizes passed to the makers.
const TFile kFiles[] = {
    {"progressive-499-empty-scans.jpg", "19999x10000",
     [] { return ClaimSize(Jpeg(16, 16, ManyScans(), false), 19999, 10000); }},
    {"run-length.tga", "19999x10000", [] { return RleTga(19999, 10000); }},
    {"zeros.png", "19999x10000", [] { return ZeroPng(19999, 10000); }},
    {"baseline-cut-after-64-bytes.jpg", "19999x10000",
     [] { return CutAfterScanHeader(ClaimSize(Jpeg(256, 256, {}, true), 19999, 10000), 64); }},
    {"progressive-499-scans.jpg", "4000x4000", [] { return Jpeg(4000, 4000, ManyScans(), true); }},
    {"slow-20000-ellipses.wmf", "800x600", [] { return Metafile(800, 600, 20000); }},
    {"large-frame.wmf", "19000x10000", [] { return Metafile(19000, 10000, 1); }},
    {"16384-components.j2k", "256x256", [] { return J2k(256, 256, 16384, 0, true); }},
    {"empty.j2k", "19999x10000", [] { return J2k(19999, 10000, 3, 0, true); }},
    {"64-pixel-tiles-main-header.j2k", "20000x10000", [] { return J2k(20000, 10000, 3, 64, false); }},
    {"300-texts-of-7.9-mb.png", "16x16", [] { return TextPng(300, 7'900'000); }},
    {"arithmetic-16x16-of-data.jpg", "19999x10000", [] { return Arithmetic(false); }},
    {"arithmetic-progressive-16x16-of-data.jpg", "19999x10000", [] { return Arithmetic(true); }},
    {"one-pixel-frame.gif", "19999x10000", [] { return ScreenGif(19999, 10000, false); }},
    {"one-pixel-frame-transparent.gif", "19999x10000", [] { return ScreenGif(19999, 10000, true); }},
    {"junk-1023-mb.jpg", "-", nullptr},
};

}  // namespace

std::span<const TFile> HostileFiles() { return kFiles; }

// Makes the files that are not there yet.
void MakeFiles(const QString& dir) {
  for (const TFile& f : kFiles) {
    const QString path = QDir(dir).filePath(QString::fromLatin1(f.name));
    // The name alone decides, so after a change to a maker the old file stays in use until it is
    // deleted.
    if (QFile::exists(path)) continue;
    std::fprintf(stderr, "making %s\n", qPrintable(path));
    if (f.make) {
      Save(path, f.make());
      continue;
    }
    QFile junk(path);
    // Only the first 4096 bytes are written; resize extends the file to 1023 MiB, 1,072,693,248
    // bytes, with zeros, without a buffer of that size.
    if (!junk.open(QIODevice::WriteOnly) || junk.write(QByteArray(4096, 'j')) != 4096 || !junk.resize(qint64(1023) << 20))
      Die("cannot write the junk file");
  }
}

// Runs in the child: the window shows a small picture, then Right moves onto
// the file; with escape, Escape follows 150 ms later (past the 100 ms guard
// that keeps one press from acting twice).
TResult RunOne(const QString& file, bool escape) {
  TResult r;
  // Declared before the window, so that the folder with its settings and the first picture
  // outlasts it.
  QTemporaryDir dir;
  const QString before = dir.filePath(QStringLiteral("before.png"));
  QImage small(64, 48, QImage::Format_RGB32);
  small.fill(Qt::darkGreen);
  small.save(before);
  const auto window = StartWindow(dir);
  TFormMain& form = *window;
  Repeat = false;
  Timed = false;
  // With the small picture at index 0, a single Right leads to the file under test.
  PictureList = QStringList{before, file};
  CurrentIndex = 0;
  ShowSlide();
  // The first picture gets up to 10 s to finish, so that its loading does not count in the times
  // below. Its caption is then what a later change is measured against.
  QElapsedTimer wait;
  wait.start();
  while (ShowPending() && wait.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 5);
  const QString first = form.windowTitle();

  QElapsedTimer clock, sinceTick;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  double stall = 0;
  // The timer fires only when the event loop turns, so the longest gap between two ticks is the
  // longest time the loop stood still.
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
    sinceTick.restart();
  });
  clock.start();
  sinceTick.start();
  ticker.start();
  Press(form.ImgView1, Qt::Key_Right);
  r.handler = clock.nsecsElapsed() / 1e6;
  // No tick came while the handler ran, so its time is added by hand. The restart begins a new
  // gap, so that the next tick does not count the handler again.
  stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
  sinceTick.restart();
  // This branch fills escape, end and outcome; stall and caption keep their defaults.
  if (escape) {
    while (clock.elapsed() < 150) QApplication::processEvents(QEventLoop::AllEvents, 1);
    QElapsedTimer e;
    e.start();
    Press(form.ImgView1, Qt::Key_Escape);
    while (form.isVisible() && e.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 1);
    // The wait gives up after 10 s, so a value near 10000 can mean that the window was still
    // visible.
    r.escape = e.nsecsElapsed() / 1e6;
    QElapsedTimer s;
    s.start();
    // The time is kept only if Stop reports that the workers ended; otherwise end stays at -1.
    const bool ended = PictureLoader().Stop(200);
    r.end = ended ? s.nsecsElapsed() / 1e6 : -1;
    std::snprintf(r.outcome, sizeof r.outcome, "%s", ended ? "ended" : "left to the exit");
    // HandBack leaves through _Exit, so no destructor runs, neither the window's nor the temporary
    // folder's.
    if (!ended) {
      // As the program does: the settings are written, the process goes.
      HandBack(r);
    }
  } else {
    while (form.windowTitle() == first && clock.elapsed() < 120000)
      QApplication::processEvents(QEventLoop::AllEvents, 1);
    // The caption is compared again because the loop also ends after 120 s; in that case the time
    // stays at -1.
    if (form.windowTitle() != first) r.caption = clock.nsecsElapsed() / 1e6;
    ticker.stop();
    r.stall = stall;
    // The picture's size or the view's message, cut to fit the fixed array, which lets the result
    // travel to the parent as plain bytes.
    std::snprintf(r.outcome, sizeof r.outcome, "%s", qPrintable(WhatShows(form)));
  }
  form.close();
  return r;
}

}  // namespace resp
