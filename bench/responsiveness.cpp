// How long the window stays unanswering when the show moves onto a hostile or
// merely heavy picture: the key press to the caption change, the longest time
// the event loop went without turning meanwhile, and how soon Escape closes
// the window and the program could end. Each file runs in a child process of
// its own, so that its peak memory is its own.
//
// Goal: the window answers again within 0.1 s for every file, and Escape
// closes it within 0.2 s; a file whose data cannot fill the picture it claims
// (the bombs of every format) ends within 0.5 s of the key press at a peak at
// most 64 MB above the junk file's, which is refused from its first bytes.
//
// A second table opens big folders as a user does: Open Folder, then OK on a
// folder of 200,000 files sorted by name and by date, and the folder dialog
// on a folder of 50,000 sub-folders. A timer on the interface thread that
// ticks every 5 ms records the longest time between two of its ticks.
//
// Usage: responsiveness [--dir DIR] [--only NAME]
//   --dir DIR   makes the files there (those not there yet) and keeps them
//               (default: a temporary folder)
//   --only NAME runs only the file (or the big-folder row) of that name
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "app/FormBrowseFolder.h"
#include "app/FormMain.h"
#include "app/Settings.h"
#include "app/SlideShow.h"
#include "imaging/PictureLoader.h"
#include "platform/Application.h"
#include "platform/Background.h"
#include "platform/Dialogs.h"
#include "platform/FolderControls.h"

using namespace lnv;

namespace {

// ------------------------------------------------------------- the files

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "responsiveness: %s\n", what);
  std::exit(2);
}

void Save(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) Die("cannot write a file");
}

// A JPEG of the picture, grey or in colour (at full resolution), with the
// scans the script gives (none: baseline), Huffman or arithmetic coded.
QByteArray Jpeg(int w, int h, const std::vector<jpeg_scan_info>& scans, bool noisy, int components = 1,
                bool arithmetic = false) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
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
  c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
  c.arith_code = arithmetic;
  if (!scans.empty()) {
    c.scan_info = scans.data();
    c.num_scans = int(scans.size());
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(w) * std::size_t(components));
  std::uint32_t seed = 1;
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < w * components; ++x) {
      seed = seed * 134775813u + 1;
      row[std::size_t(x)] = noisy ? JSAMPLE(seed >> 24) : JSAMPLE((x + int(c.next_scanline)) & 0xFF);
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

// 499 scans of one component: the DC coefficient in three steps of
// precision, then coefficients 1 to 62 each alone in eight.
std::vector<jpeg_scan_info> ManyScans() {
  std::vector<jpeg_scan_info> s;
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
  for (int k = 1; k <= 62; ++k) {
    add(k, k, 0, 7);
    for (int al = 6; al >= 0; --al) add(k, k, al + 1, al);
  }
  return s;
}

// The frame header's size set to what the file only claims.
QByteArray ClaimSize(QByteArray jpeg, int w, int h) {
  for (qsizetype p = 2; p + 9 < jpeg.size();) {
    const auto m = std::uint8_t(jpeg[p + 1]);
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
  const qsizetype data = sos + 2 + (std::uint8_t(jpeg[sos + 2]) << 8 | std::uint8_t(jpeg[sos + 3]));
  return jpeg.left(data + keep);
}

void PutLe16(QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
void PutLe32(QByteArray& b, std::uint32_t v) { PutLe16(b, int(v & 0xFFFF)), PutLe16(b, int(v >> 16)); }
void PutBe16(QByteArray& b, int v) { b.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF)); }
void PutBe32(QByteArray& b, std::uint32_t v) { PutBe16(b, int(v >> 16)), PutBe16(b, int(v & 0xFFFF)); }

void PngChunk(QByteArray& png, const char* type, const QByteArray& data) {
  PutBe32(png, std::uint32_t(data.size()));
  const QByteArray body = QByteArray(type, 4) + data;
  png += body;
  PutBe32(png, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// A grey PNG of zeros, deflated row by row.
QByteArray ZeroPng(int w, int h) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8), ihdr;
  PutBe32(ihdr, std::uint32_t(w));
  PutBe32(ihdr, std::uint32_t(h));
  ihdr.append("\x08\x00\x00\x00\x00", 5);
  PngChunk(png, "IHDR", ihdr);
  z_stream z{};
  deflateInit(&z, 9);
  const std::vector<Bytef> row(std::size_t(w) + 1, 0);
  QByteArray idat;
  std::vector<Bytef> out(1 << 16);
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

// The grey 16 x 16 PNG with `count` compressed text chunks after its header,
// each of `bytes` letters.
QByteArray TextPng(int count, int bytes) {
  const QByteArray text(bytes, 'x');
  uLongf size = compressBound(uLong(text.size()));
  QByteArray packed(qsizetype(size), 0);
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.constData()),
                uLong(text.size()), 9) != Z_OK)
    Die("cannot compress");
  packed.resize(qsizetype(size));
  QByteArray png = ZeroPng(16, 16), chunks;
  for (int k = 0; k < count; ++k) PngChunk(chunks, "zTXt", "note" + QByteArray::number(k) + QByteArray(2, 0) + packed);
  return png.insert(8 + 25, chunks);
}

// A JPEG 2000 code stream of 8-bit components without a wavelet transform, in
// tiles of `tile` pixels a side (0: one tile), each a tile-part of one empty
// packet a component; without tiles, the main header alone.
QByteArray J2k(int w, int h, int components, int tile, bool tiles) {
  auto segment = [](QByteArray& out, int marker, const QByteArray& body) {
    PutBe16(out, marker);
    PutBe16(out, int(body.size()) + 2);
    out += body;
  };
  const int tw = tile ? tile : w, th = tile ? tile : h;
  QByteArray siz;
  PutBe16(siz, 0);
  for (int v : {w, h, 0, 0, tw, th, 0, 0}) PutBe32(siz, std::uint32_t(v));
  PutBe16(siz, components);
  for (int c = 0; c < components; ++c) siz.append("\x07\x01\x01", 3);
  QByteArray out("\xFF\x4F", 2);
  segment(out, 0xFF51, siz);
  segment(out, 0xFF52, QByteArray("\0\0\0\x01\0\0\x04\x04\0\x01", 10));
  segment(out, 0xFF5C, QByteArray("\x40\x40", 2));
  const int count = ((w + tw - 1) / tw) * ((h + th - 1) / th);
  for (int t = 0; tiles && t < count; ++t) {
    QByteArray sot;
    PutBe16(sot, t);
    PutBe32(sot, std::uint32_t(14 + components));
    sot.append("\0\x01", 2);
    segment(out, 0xFF90, sot);
    PutBe16(out, 0xFF93);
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
  gif.append("\x80\0\0\0\0\0\xFF\xFF\xFF", 9);
  if (transparent) gif.append("\x21\xF9\x04\x01\0\0\0\0", 8);
  gif.append("\x2C\0\0\0\0\x01\0\x01\0\0\x02\x02\x4C\x01\0\x3B", 16);
  return gif;
}

// A run-length TGA of one colour, each row in runs of at most 128 pixels.
QByteArray RleTga(int w, int h) {
  QByteArray tga(18, 0);
  tga[2] = 10;
  tga[12] = char(w & 0xFF);
  tga[13] = char(w >> 8);
  tga[14] = char(h & 0xFF);
  tga[15] = char(h >> 8);
  tga[16] = 24;
  QByteArray row;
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
  for (int v : {0, 0, w, h, 96}) PutLe16(place, v);
  PutLe32(place, 0);
  int sum = 0;
  for (int i = 0; i < 20; i += 2) sum ^= std::uint8_t(place[i]) | std::uint8_t(place[i + 1]) << 8;
  PutLe16(place, sum);
  QByteArray records;
  auto record = [&](int function, std::initializer_list<int> params) {
    PutLe32(records, std::uint32_t(3 + params.size()));
    PutLe16(records, function);
    for (int p : params) PutLe16(records, p);
  };
  record(0x020B, {0, 0});  // window origin
  record(0x020C, {h, w});  // window extent
  for (int i = 0; i < count; ++i) {
    const int x = (i * 37) % std::max(1, w - 40), y = (i * 53) % std::max(1, h - 40);
    record(0x0418, {count == 1 ? h : y + 40, count == 1 ? w : x + 40, count == 1 ? 0 : y, count == 1 ? 0 : x});
  }
  record(0x0000, {});
  QByteArray header;
  PutLe16(header, 1);
  PutLe16(header, 9);
  PutLe16(header, 0x0300);
  PutLe32(header, std::uint32_t((18 + records.size()) / 2));
  PutLe16(header, 0);
  PutLe32(header, 7);
  PutLe16(header, 0);
  return place + header + records;
}

QByteArray Arithmetic(bool progressive) {
  std::vector<jpeg_scan_info> scans;
  if (progressive) {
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

struct TFile {
  const char* name;
  const char* claimed;
  QByteArray (*make)();  // null: the junk file, made apart
};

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

// Makes the files that are not there yet.
void MakeFiles(const QString& dir) {
  for (const TFile& f : kFiles) {
    const QString path = QDir(dir).filePath(QString::fromLatin1(f.name));
    if (QFile::exists(path)) continue;
    std::fprintf(stderr, "making %s\n", qPrintable(path));
    if (f.make) {
      Save(path, f.make());
      continue;
    }
    QFile junk(path);
    if (!junk.open(QIODevice::WriteOnly) || junk.write(QByteArray(4096, 'j')) != 4096 || !junk.resize(qint64(1023) << 20))
      Die("cannot write the junk file");
  }
}

// ------------------------------------------------------------- one run

struct TResult {
  double handler = 0;   // the key press handled, ms
  double stall = 0;     // the longest time the loop did not turn, ms (the handler's included)
  double caption = -1;  // key press to the caption change, ms; -1: none within the time
  double escape = -1;   // Escape to the window closed, ms
  double end = -1;      // then until the workers let the program end, ms
  double filled = -1;   // the folder dialog: until its list holds every sub-folder, ms
  char outcome[160] = "";
};

void Press(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// Runs in the child: the window shows a small picture, then Right moves onto
// the file; with escape, Escape follows 150 ms later (past the 100 ms guard
// that keeps one press from acting twice).
// The window of a first start, shown, its settings in `dir`, no effects.
std::unique_ptr<TFormMain> StartWindow(const QTemporaryDir& dir) {
  SetSettingsFileForTesting(dir.filePath(QStringLiteral("Lanternova.reg")));
  SetDialogHookForTesting([](TDialogKind, const QString&) { return int(mrOk); });
  auto form = std::make_unique<TFormMain>();
  EnableTransition = false;
  form->resize(1600, 1000);
  form->show();
  QApplication::setActiveWindow(form.get());
  form->ImgView1->setFocus();
  return form;
}

TResult RunOne(const QString& file, bool escape) {
  TResult r;
  QTemporaryDir dir;
  const QString before = dir.filePath(QStringLiteral("before.png"));
  QImage small(64, 48, QImage::Format_RGB32);
  small.fill(Qt::darkGreen);
  small.save(before);
  const auto window = StartWindow(dir);
  TFormMain& form = *window;
  Repeat = false;
  Timed = false;
  PictureList = QStringList{before, file};
  CurrentIndex = 0;
  ShowSlide();
  QElapsedTimer wait;
  wait.start();
  while (ShowPending() && wait.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 5);
  const QString first = form.windowTitle();

  QElapsedTimer clock, sinceTick;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  double stall = 0;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
    sinceTick.restart();
  });
  clock.start();
  sinceTick.start();
  ticker.start();
  Press(form.ImgView1, Qt::Key_Right);
  r.handler = clock.nsecsElapsed() / 1e6;
  stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
  sinceTick.restart();
  if (escape) {
    while (clock.elapsed() < 150) QApplication::processEvents(QEventLoop::AllEvents, 1);
    QElapsedTimer e;
    e.start();
    Press(form.ImgView1, Qt::Key_Escape);
    while (form.isVisible() && e.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 1);
    r.escape = e.nsecsElapsed() / 1e6;
    QElapsedTimer s;
    s.start();
    const bool ended = PictureLoader().Stop(200);
    r.end = ended ? s.nsecsElapsed() / 1e6 : -1;
    std::snprintf(r.outcome, sizeof r.outcome, "%s", ended ? "ended" : "left to the exit");
    if (!ended) {
      // As the program does: the settings are written, the process goes.
      std::fwrite(&r, sizeof r, 1, stdout);
      std::fflush(stdout);
      std::_Exit(0);
    }
  } else {
    while (form.windowTitle() == first && clock.elapsed() < 120000)
      QApplication::processEvents(QEventLoop::AllEvents, 1);
    if (form.windowTitle() != first) r.caption = clock.nsecsElapsed() / 1e6;
    ticker.stop();
    r.stall = stall;
    const QImage& shown = form.ImgView1->Bitmap();
    if (!shown.isNull())
      std::snprintf(r.outcome, sizeof r.outcome, "shown %dx%d", shown.width(), shown.height());
    else
      std::snprintf(r.outcome, sizeof r.outcome, "%s", qPrintable(form.ImgView1->Message()));
  }
  form.close();
  return r;
}

// ------------------------------------------------------------- big folders

constexpr int kBigFiles = 200000;
constexpr int kBigSubfolders = 50000;

QString BigFiles(const QString& dir) { return QDir(dir).filePath(QStringLiteral("files-200000")); }
QString BigFolders(const QString& dir) { return QDir(dir).filePath(QStringLiteral("folders-50000")); }

// Empty pictures whose dates run in another order than their names, so that
// the two sorts differ; and empty folders.
void MakeBigFolders(const QString& dir) {
  const QString made = QDir(dir).filePath(QStringLiteral("big-folders-made"));
  if (QFile::exists(made)) return;
  std::fprintf(stderr, "making %d files and %d folders in %s\n", kBigFiles, kBigSubfolders, qPrintable(dir));
  QDir().mkpath(BigFiles(dir));
  QDir().mkpath(BigFolders(dir));
  const time_t base = time(nullptr) - time_t(400) * 86400;
  for (int i = 0; i < kBigFiles; ++i) {
    const QByteArray path =
        QFile::encodeName(BigFiles(dir) + QStringLiteral("/IMG_%1.jpg").arg(i, 6, 10, QChar(u'0')));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) Die("cannot write a file");
    timespec times[2] = {};
    times[0].tv_sec = times[1].tv_sec = base + time_t((std::uint32_t(i) * 2654435761u) % (400u * 86400u));
    ::futimens(fd, times);
    ::close(fd);
  }
  for (int i = 0; i < kBigSubfolders; ++i) {
    const QByteArray path =
        QFile::encodeName(BigFolders(dir) + QStringLiteral("/folder %1").arg(i, 5, 10, QChar(u'0')));
    if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST) Die("cannot make a folder");
  }
  Save(made, QByteArray());
}

// The longest time between two ticks of a 5 ms timer on the interface thread;
// `tick` runs at every tick.
class TStallProbe {
 public:
  explicit TStallProbe(std::function<void()> tick) : fTick(std::move(tick)) {
    fTicker.setTimerType(Qt::PreciseTimer);
    fTicker.setInterval(5);
    QObject::connect(&fTicker, &QTimer::timeout, [this] {
      Gap();
      fTick();
    });
  }
  void Start() {
    fLongest = 0;
    fSince.start();
    fTicker.start();
  }
  // Up to now, the gap still open included.
  double Longest() {
    Gap();
    return fLongest;
  }

 private:
  void Gap() {
    fLongest = std::max(fLongest, fSince.nsecsElapsed() / 1e6);
    fSince.restart();
  }
  std::function<void()> fTick;
  QTimer fTicker;
  QElapsedTimer fSince;
  double fLongest = 0;
};

// When the window's caption first shows a position in the list, and when it hides.
class TWindowWatch : public QObject {
 public:
  TWindowWatch(QWidget& window, const QElapsedTimer& clock) : fClock(clock) { window.installEventFilter(this); }
  double listIn = -1, hidden = -1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const double now = fClock.nsecsElapsed() / 1e6;
    if (event->type() == QEvent::WindowTitleChange && listIn < 0 &&
        static_cast<QWidget*>(watched)->windowTitle().startsWith(ApplicationTitle + QStringLiteral("[1/")))
      listIn = now;
    if (event->type() == QEvent::Hide && hidden < 0) hidden = now;
    return false;
  }

 private:
  const QElapsedTimer& fClock;
};

// Open Folder, then OK on the folder in the sort order a second after the
// dialog has appeared (the dialog's own reading done, as a user would see it),
// measured from OK until the show has started on the whole list. With escape,
// Escape is pressed 100 ms after OK, as a user's key comes: whenever the
// window reads it.
TResult RunOpenFolder(const QString& folder, int sortFiles, bool escape) {
  TResult r;
  QTemporaryDir dir;
  const auto form = StartWindow(dir);
  LastFolder = folder;
  SortFiles = sortFiles;
  IncludeSubfolders = false;
  FileFilter = 0;
  QElapsedTimer clock;
  TWindowWatch watch(*form, clock);
  std::thread key;
  double pressed = -1;
  QElapsedTimer shown;
  TStallProbe probe([&] {
    auto* d = qobject_cast<TFormBrowseFolder*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible() || clock.isValid()) return;
    if (!shown.isValid()) shown.start();
    if (shown.elapsed() < 1000) return;
    clock.start();
    probe.Start();
    if (escape)
      key = std::thread([&, view = form->ImgView1] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pressed = clock.nsecsElapsed() / 1e6;
        QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
      });
    d->BitBtnOk->click();
  });
  probe.Start();
  QTimer::singleShot(0, form.get(), [&] { form->ButtonOpenClick(); });
  QElapsedTimer limit;
  limit.start();
  while (limit.elapsed() < 300000 && (escape ? watch.hidden < 0 : watch.listIn < 0))
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  r.stall = probe.Longest();
  r.caption = watch.listIn;
  if (key.joinable()) key.join();
  if (escape && watch.hidden >= 0) {
    r.escape = watch.hidden - pressed;
    QElapsedTimer s;
    s.start();
    while (BackgroundTasksRunning() > 0 && s.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    r.end = BackgroundTasksRunning() == 0 ? s.nsecsElapsed() / 1e6 : -1;
  }
  std::snprintf(r.outcome, sizeof r.outcome, "%lld entries", static_cast<long long>(PictureList.size()));
  form->close();
  return r;
}

// Open Folder on the folder of many sub-folders: until the dialog shows, and
// until its list holds them all; then the dialog is cancelled.
TResult RunFolderDialog(const QString& folder) {
  TResult r;
  QTemporaryDir dir;
  const auto form = StartWindow(dir);
  LastFolder = folder;
  QElapsedTimer clock;
  TStallProbe probe([&] {
    auto* d = qobject_cast<TFormBrowseFolder*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    if (r.caption < 0) r.caption = clock.nsecsElapsed() / 1e6;
    if (d->JvDirectoryListBox1->model()->rowCount() < kBigSubfolders) return;
    r.filled = clock.nsecsElapsed() / 1e6;
    r.stall = probe.Longest();
    d->reject();
  });
  bool done = false;
  QTimer::singleShot(0, form.get(), [&] {
    clock.start();
    probe.Start();
    form->ButtonOpenClick();
    done = true;
  });
  QElapsedTimer limit;
  limit.start();
  while (!done && limit.elapsed() < 300000) QApplication::processEvents(QEventLoop::AllEvents, 5);
  form->close();
  return r;
}

// ------------------------------------------------------------- the table

struct TChild {
  TResult result;
  long peakKb = 0;
  bool ok = false;
};

// Runs this program again with the arguments, one measurement in it.
TChild Spawn(const char* self, const std::vector<QByteArray>& args) {
  TChild c;
  int pipeFd[2];
  if (pipe(pipeFd) != 0) Die("pipe");
  const pid_t pid = fork();
  if (pid < 0) Die("fork");
  if (pid == 0) {
    dup2(pipeFd[1], 1);
    close(pipeFd[0]);
    std::vector<char*> argv{const_cast<char*>(self)};
    for (const QByteArray& a : args) argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    execv(self, argv.data());
    _exit(127);
  }
  close(pipeFd[1]);
  std::size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&c.result);
  while (got < sizeof c.result) {
    const ssize_t n = read(pipeFd[0], bytes + got, sizeof c.result - got);
    if (n <= 0) break;
    got += std::size_t(n);
  }
  close(pipeFd[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  c.peakKb = usage.ru_maxrss;
  c.ok = got == sizeof c.result;
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  QString keep, only, one, openFolder, folderDialog;
  int sortFiles = 0;
  bool escape = false;
  for (int i = 1; i < argc; ++i) {
    const QByteArray a(argv[i]);
    if (a == "--dir" && i + 1 < argc) keep = QFile::decodeName(argv[++i]);
    else if (a == "--only" && i + 1 < argc) only = QString::fromLocal8Bit(argv[++i]);
    else if (a == "--one" && i + 1 < argc) one = QFile::decodeName(argv[++i]);
    else if (a == "--open-folder" && i + 2 < argc) {
      openFolder = QFile::decodeName(argv[++i]);
      sortFiles = std::atoi(argv[++i]);
    } else if (a == "--folder-dialog" && i + 1 < argc) folderDialog = QFile::decodeName(argv[++i]);
    else if (a == "--escape") escape = true;
    else {
      std::fprintf(stderr, "usage: responsiveness [--dir DIR] [--only NAME]\n");
      return a == "--help" ? 0 : 2;
    }
  }
  if (!one.isEmpty() || !openFolder.isEmpty() || !folderDialog.isEmpty()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const TResult r = !one.isEmpty()          ? RunOne(one, escape)
                      : !openFolder.isEmpty() ? RunOpenFolder(openFolder, sortFiles, escape)
                                              : RunFolderDialog(folderDialog);
    std::fwrite(&r, sizeof r, 1, stdout);
    std::fflush(stdout);
    std::_Exit(0);
  }

  QTemporaryDir temp;
  const QString dir = keep.isEmpty() ? temp.path() : keep;
  QDir().mkpath(dir);
  MakeFiles(dir);
  std::printf("| file | claimed size | key handled ms | longest stall ms | caption after ms | what shows | "
              "Escape closes ms | workers end ms | peak MB |\n|---|---|---|---|---|---|---|---|---|\n");
  for (const TFile& f : kFiles) {
    if (!only.isEmpty() && only != QLatin1String(f.name)) continue;
    const QString file = QDir(dir).filePath(QString::fromLatin1(f.name));
    const QByteArray name = QFile::encodeName(file);
    const TChild shown = Spawn(argv[0], {"--one", name});
    const TChild closed = Spawn(argv[0], {"--one", name, "--escape"});
    if (!shown.ok || !closed.ok) {
      std::printf("| %s | %s | (the run failed) |\n", f.name, f.claimed);
      continue;
    }
    std::printf("| %s | %s | %.1f | %.1f | %.0f | %s | %.1f | %s | %.0f |\n", f.name, f.claimed, shown.result.handler,
                shown.result.stall, shown.result.caption, shown.result.outcome, closed.result.escape,
                closed.result.end < 0 ? "left to the exit" : qPrintable(QString::number(closed.result.end, 'f', 1)),
                double(std::max(shown.peakKb, closed.peakKb)) / 1024);
    std::fflush(stdout);
  }

  const bool anyBig = only.isEmpty() || only == QLatin1String("files-by-name") ||
                      only == QLatin1String("files-by-date") || only == QLatin1String("folder-dialog");
  if (!anyBig) return 0;
  MakeBigFolders(dir);
  const QByteArray files = QFile::encodeName(BigFiles(dir));
  std::printf("\n| big folder | row | longest stall ms | list in after ms | entries | Escape closes ms | "
              "scan ends after ms | peak MB |\n|---|---|---|---|---|---|---|---|\n");
  for (const int sort : {0, 1}) {
    const char* row = sort == 0 ? "files-by-name" : "files-by-date";
    if (!only.isEmpty() && only != QLatin1String(row)) continue;
    const QByteArray s = QByteArray::number(sort);
    const TChild opened = Spawn(argv[0], {"--open-folder", files, s});
    const TChild closed = Spawn(argv[0], {"--open-folder", files, s, "--escape"});
    if (!opened.ok || !closed.ok) {
      std::printf("| Open Folder, %d files | %s | (the run failed) |\n", kBigFiles, row);
      continue;
    }
    std::printf("| Open Folder, %d files | %s | %.1f | %.0f | %s | %.1f | %s | %.0f |\n", kBigFiles, row,
                opened.result.stall, opened.result.caption, opened.result.outcome, closed.result.escape,
                closed.result.end < 0 ? "-" : qPrintable(QString::number(closed.result.end, 'f', 1)),
                double(std::max(opened.peakKb, closed.peakKb)) / 1024);
    std::fflush(stdout);
  }
  if (only.isEmpty() || only == QLatin1String("folder-dialog")) {
    const TChild d = Spawn(argv[0], {"--folder-dialog", QFile::encodeName(BigFolders(dir))});
    std::printf("\n| folder dialog | longest stall ms | dialog shown after ms | list filled after ms | peak MB |\n"
                "|---|---|---|---|---|\n");
    if (d.ok)
      std::printf("| %d sub-folders | %.1f | %.0f | %.0f | %.0f |\n", kBigSubfolders, d.result.stall, d.result.caption,
                  d.result.filled, double(d.peakKb) / 1024);
    else
      std::printf("| %d sub-folders | (the run failed) |\n", kBigSubfolders);
  }
  return 0;
}
