// BMP, DIB and RLE files.
#include "imaging/Decoders.h"

namespace lnv {

TDecoded DecodeBmp(const std::uint8_t* data, std::size_t size) {
  return DecodeWithQt(data, size, TPictureFormat::Bmp);
}

}  // namespace lnv
