#pragma once
// Where libtiff and the TIFF decoder read a TIFF file from: bytes held in
// memory (a file the loader read whole, raw fax data behind a directory made
// for it), or an open file read a piece at a time where they ask.
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lnv {

class TTiffSource {
 public:
  virtual ~TTiffSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Copies n bytes from `at` on into out, or as many as the file holds there;
  // -1 when reading fails.
  virtual std::int64_t Read(std::uint64_t at, std::uint8_t* out, std::uint64_t n) = 0;
  // The whole file when it is held in memory, null when it is not.
  virtual const std::uint8_t* Held() const { return nullptr; }

  // The n bytes at `at` (n of at most a few kilobytes), valid until the next
  // call; null where the file ends before them or cannot be read.
  const std::uint8_t* At(std::uint64_t at, std::size_t n);

 private:
  friend struct TTiffProcs;
  friend TIFF* OpenTiff(TTiffSource& source, std::int64_t maxAlloc);
  std::uint64_t fPos = 0;  // libtiff's place in the file
  std::vector<std::uint8_t> fWindow;
  std::uint64_t fWindowAt = 0;
};

// Data, after Head when there is one.
class TTiffInMemory final : public TTiffSource {
 public:
  TTiffInMemory(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t> head = {})
      : fHead(std::move(head)), fData(data), fSize(size) {}
  std::uint64_t Size() const override { return fHead.size() + fSize; }
  std::int64_t Read(std::uint64_t at, std::uint8_t* out, std::uint64_t n) override;
  const std::uint8_t* Held() const override { return fHead.empty() ? fData : nullptr; }

 private:
  std::vector<std::uint8_t> fHead;
  const std::uint8_t* fData;
  std::size_t fSize;
};

// Opens the file's first directory, libtiff's complaints kept quiet, or null
// when libtiff cannot. A file held in memory is offered to libtiff as mapped,
// so that it decodes strips where they lie instead of copying each one; any
// other is read where libtiff asks, and never mapped (a mapped file cut short
// by another program would end the process). Each allocation libtiff makes
// for itself is refused above maxAlloc bytes (0: no bound). The source must
// outlive the TIFF handle.
TIFF* OpenTiff(TTiffSource& source, std::int64_t maxAlloc);

}  // namespace lnv
