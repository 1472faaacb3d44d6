// Picture input and the view's locked paint. The JPEG loader runs side by side
// with djpeg (the same library's own tool) on one 24-megapixel file, the PNG
// loader beside a plain libpng decode of one file, and the view shows new
// 1920x1080 frames through its canvas while its painting is locked.
#include <benchmark/benchmark.h>
#include <png.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/ImgIO.h"
#include "view/ImgView.h"

namespace {

QTemporaryDir* gDir = nullptr;
QString gJpeg, gPng;

// Something like a photograph: smooth areas, edges and fine noise, so the
// entropy decoder has real work.
QImage PhotoLike(int w, int h) {
  QImage im(w, h, QImage::Format_RGB32);
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(im.scanLine(y));
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = int(seed >> 28) - 8;
      const int r = (x * 255 / w + noise + ((x / 97 + y / 61) % 2) * 40) & 0xFF;
      const int g = (y * 255 / h + noise) & 0xFF;
      const int b = ((x + y) * 255 / (w + h) + noise * 2) & 0xFF;
      line[x] = qRgb(r, g, b);
    }
  }
  return im;
}

void Prepare() {
  gDir = new QTemporaryDir;
  gJpeg = gDir->filePath("24mp.jpg");
  gPng = gDir->filePath("6mp.png");
  PhotoLike(6000, 4000).save(gJpeg, "JPG", 90);
  PhotoLike(3000, 2000).save(gPng, "PNG");
}

void BM_LoadJpeg24MP(benchmark::State& state) {
  for (auto _ : state) {
    QImage im = lnv::LoadPicture(gJpeg, false, true);
    if (im.width() != 6000) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(im);
  }
}
BENCHMARK(BM_LoadJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_Djpeg24MP(benchmark::State& state) {
  if (std::system("command -v djpeg >/dev/null 2>&1") != 0) {
    state.SkipWithError("djpeg not installed (libjpeg-turbo-progs)");
    return;
  }
  const std::string cmd = "djpeg -outfile /dev/null '" + gJpeg.toStdString() + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("djpeg failed");
  }
}
BENCHMARK(BM_Djpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_LoadPng6MP(benchmark::State& state) {
  for (auto _ : state) {
    QImage im = lnv::LoadPicture(gPng, false, false);
    if (im.width() != 3000) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(im);
  }
}
BENCHMARK(BM_LoadPng6MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The library's own decode: the file read whole, rows of RGB as stored.
void BM_PlainLibpng6MP(benchmark::State& state) {
  for (auto _ : state) {
    FILE* f = std::fopen(gPng.toLocal8Bit().constData(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
      state.SkipWithError("libpng failed");
      png_destroy_read_struct(&png, &info, nullptr);
      std::fclose(f);
      break;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_read_update_info(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const png_size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_byte> pixels(rowBytes * h);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_PlainLibpng6MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// What the engine does for every frame: draw into the locked view's canvas and
// have it shown; here the drawing is one copy of a ready frame.
void BM_ViewLockedPaint1080p(benchmark::State& state) {
  lnv::TImgView view;
  view.resize(1920, 1080);
  view.SetBitmap(PhotoLike(1920, 1080));
  view.show();
  QApplication::processEvents();
  QImage frames[2] = {PhotoLike(1920, 1080), PhotoLike(1920, 1080).mirrored(true, false)};
  view.LockPaint();
  int i = 0;
  for (auto _ : state) {
    QImage& canvas = view.GetCanvas().Image();
    std::memcpy(canvas.bits(), frames[i ^= 1].constBits(), std::size_t(canvas.sizeInBytes()));
    view.ShowCanvas();
  }
  view.NPUnlockPaint();
}
BENCHMARK(BM_ViewLockedPaint1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Prepare();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete gDir;
  return 0;
}
