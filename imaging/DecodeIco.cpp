// Icons and cursors.
#include "imaging/Decoders.h"

namespace lnv {

TDecoded DecodeIco(const std::uint8_t* data, std::size_t size, TPictureFormat format) {
  return DecodeWithQt(data, size, format);
}

}  // namespace lnv
