// BMP, GIF, icons, cursors, PBM/PGM/PPM and TIFF, and the choice by content: the first
// byte picks the format, the rest is the file.
#include "FuzzCommon.h"

LNV_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  using lnv::TPictureFormat;
  static const TPictureFormat formats[] = {TPictureFormat::Bmp, TPictureFormat::Gif, TPictureFormat::Ico,
                                           TPictureFormat::Cur, TPictureFormat::Pnm, TPictureFormat::Tiff};
  const TPictureFormat format = formats[data[0] % 6];
  lnv::DecodePicture(data + 1, size - 1, format, {});
  lnv::FormatFromContent(data + 1, size - 1);
  return 0;
}
