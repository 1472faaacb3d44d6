// TIFF files.
#include "imaging/Decoders.h"

namespace lnv {

TDecoded DecodeTiff(const std::uint8_t* data, std::size_t size) {
  return DecodeWithQt(data, size, TPictureFormat::Tiff);
}

}  // namespace lnv
