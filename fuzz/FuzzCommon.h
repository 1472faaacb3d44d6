#pragma once
// Shared set-up of the decoder fuzz targets: a GUI application object for Qt's
// image plugins, and limits small enough that a legal picture stays cheap.
#include <QGuiApplication>
#include <cstdlib>

#include "imaging/Decoders.h"

inline void InitFuzzing(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  lnv::PictureLimits().MaxSide = 4096;
  lnv::PictureLimits().MaxPixels = 4 << 20;
}

#define LNV_FUZZ_INIT \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { InitFuzzing(argc, argv); return 0; }
