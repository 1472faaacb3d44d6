#pragma once
// Numbers as the file formats store them: little-endian (the Windows formats)
// or big-endian (JPEG, PNG, JPEG 2000).
#include <cstdint>

namespace lnv {

inline std::uint32_t Le16(const std::uint8_t* p) { return std::uint32_t(p[1]) << 8 | p[0]; }
inline std::uint32_t Le32(const std::uint8_t* p) { return Le16(p + 2) << 16 | Le16(p); }
inline std::uint32_t Be16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }
inline std::uint32_t Be32(const std::uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }

}  // namespace lnv
