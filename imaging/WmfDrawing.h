#pragma once
// libwmf's drawing of a metafile, shared by the decoder and by lanternova-wmf,
// the program that draws metafiles apart from the show. No libwmf header is
// included here: its type macros (U8, U16, ...) would break Qt's.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace lnv {

struct TDecodeOptions;

// The reasons a drawing fails, as lanternova-wmf names them to the program:
// by index, 0xFF for none.
inline constexpr const char* kWmfReasons[] = {"damaged WMF file", "not a WMF file", "out of memory", "empty picture",
                                              "picture too large", "WMF files cannot be drawn here"};
inline constexpr std::uint8_t kWmfDrawn = 0xFF;
static_assert(std::size(kWmfReasons) < kWmfDrawn);

std::uint8_t WmfReasonIndex(const char* why);

#ifndef _WIN32
// Writes all of data to the descriptor, through interruptions; false when it cannot.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size);
#endif

// The metafile drawn as PNG data, within the size asked for and the picture
// limits, or the reason it failed. The records must have been checked.
bool DrawWmfPng(const std::uint8_t* data, std::size_t size, const TDecodeOptions& options,
                std::vector<std::uint8_t>& png, const char*& why);

}  // namespace lnv
