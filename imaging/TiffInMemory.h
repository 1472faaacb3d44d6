#pragma once
// libtiff reading a file held in memory, for the TIFF decoder and for raw fax
// data laid behind a directory made for it.
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lnv {

// What libtiff reads: Head, then Data. Pos is libtiff's place in it.
struct TTiffInMemory {
  std::vector<std::uint8_t> Head;
  const std::uint8_t* Data = nullptr;
  std::size_t Size = 0;
  std::uint64_t Pos = 0;
};

// Opens the file's first directory, libtiff's complaints kept quiet, or null
// when libtiff cannot. Without a head the file is offered to libtiff as
// mapped, so that it decodes strips where they lie instead of copying each
// one. Each allocation libtiff makes for itself is refused above maxAlloc
// bytes (0: no bound). The file must outlive the TIFF handle.
TIFF* OpenTiffInMemory(TTiffInMemory& file, std::int64_t maxAlloc);

}  // namespace lnv
