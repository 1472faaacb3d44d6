// JPEG 2000 through OpenJPEG: JP2 files and bare code streams, read from memory.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/ByteOrder.h"
#include "imaging/Decoders.h"

namespace lnv {

namespace {

struct MemoryStream {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

OPJ_SIZE_T OnRead(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  const std::size_t n = std::min<std::size_t>(count, s->size - s->pos);
  if (n == 0) return OPJ_SIZE_T(-1);
  std::memcpy(buffer, s->data + s->pos, n);
  s->pos += n;
  return n;
}

OPJ_OFF_T OnSkip(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (count < 0) {
    const std::size_t back = std::min<std::size_t>(std::size_t(-count), s->pos);
    s->pos -= back;
    return -OPJ_OFF_T(back);
  }
  const std::size_t n = std::min<std::size_t>(std::size_t(count), s->size - s->pos);
  s->pos += n;
  return OPJ_OFF_T(n);
}

OPJ_BOOL OnSeek(OPJ_OFF_T offset, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (offset < 0 || std::uint64_t(offset) > s->size) return OPJ_FALSE;
  s->pos = std::size_t(offset);
  return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

bool IsJp2File(const std::uint8_t* d, std::size_t n) {
  static const std::uint8_t sig[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  return n >= 12 && std::memcmp(d, sig, 12) == 0;
}

// One component, resampled to the first component's grid and scaled to 8 bits.
struct Channel {
  const opj_image_comp_t* comp = nullptr;
  std::vector<int> columnAt;  // source column for each output column

  bool Usable(std::uint32_t outW, std::uint32_t outH) {
    if (!comp || !comp->data || comp->w == 0 || comp->h == 0 || comp->prec < 1 || comp->prec > 31) return false;
    columnAt.resize(outW);
    for (std::uint32_t x = 0; x < outW; ++x) columnAt[x] = int(std::uint64_t(x) * comp->w / outW);
    (void)outH;
    return true;
  }
  int Row(std::uint32_t y, std::uint32_t outH) const { return int(std::uint64_t(y) * comp->h / outH); }
  int At(int row, std::uint32_t x) const {
    std::int64_t v = comp->data[std::size_t(row) * comp->w + std::size_t(columnAt[x])];
    if (comp->sgnd) v += std::int64_t(1) << (comp->prec - 1);
    if (comp->prec > 8) v >>= (comp->prec - 8);
    else if (comp->prec < 8) v = v * 255 / ((std::int64_t(1) << comp->prec) - 1);
    return int(std::clamp<std::int64_t>(v, 0, 255));
  }
};

int Clamp8(double v) { return std::clamp(int(v + 0.5 - (v < 0)), 0, 255); }

// The picture, or null with the reason in why.
QImage ToImage(const opj_image_t* image, const char*& why) {
  why = "damaged JPEG 2000 file";
  if (image->numcomps < 1 || !image->comps) return {};
  const std::uint32_t w = image->comps[0].w, h = image->comps[0].h;
  if (const char* refused = DimensionsRefused(w, h)) return (why = refused), QImage();
  const std::uint32_t n = image->numcomps;
  const bool colour = n >= 3;
  const std::uint32_t used = colour ? 3 : 1;
  Channel ch[4];
  for (std::uint32_t c = 0; c < used; ++c) {
    ch[c].comp = &image->comps[c];
    if (!ch[c].Usable(w, h)) return {};
  }
  // An alpha channel, when the file marks one, is laid over white.
  Channel alpha;
  for (std::uint32_t c = used; c < n; ++c) {
    if (image->comps[c].alpha) {
      alpha.comp = &image->comps[c];
      if (!alpha.Usable(w, h)) alpha.comp = nullptr;
      break;
    }
  }
  const bool ycc = colour && (image->color_space == OPJ_CLRSPC_SYCC ||
                              (image->color_space != OPJ_CLRSPC_SRGB && image->comps[0].dx == 1 &&
                               image->comps[0].dy == 1 && (image->comps[1].dx > 1 || image->comps[1].dy > 1)));
  QImage out = NewPicture(int(w), int(h));
  if (out.isNull()) return (why = "out of memory"), QImage();
  for (std::uint32_t y = 0; y < h; ++y) {
    if (DecodeCancelled()) return (why = "cancelled"), QImage();
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(int(y)));
    int rows[3] = {};
    for (std::uint32_t c = 0; c < used; ++c) rows[c] = ch[c].Row(y, h);
    const int arow = alpha.comp ? alpha.Row(y, h) : 0;
    for (std::uint32_t x = 0; x < w; ++x) {
      int r, g, b;
      if (!colour) {
        r = g = b = ch[0].At(rows[0], x);
      } else if (ycc) {
        const double Y = ch[0].At(rows[0], x), cb = ch[1].At(rows[1], x) - 128.0, cr = ch[2].At(rows[2], x) - 128.0;
        r = Clamp8(Y + 1.402 * cr);
        g = Clamp8(Y - 0.344136 * cb - 0.714136 * cr);
        b = Clamp8(Y + 1.772 * cb);
      } else {
        r = ch[0].At(rows[0], x);
        g = ch[1].At(rows[1], x);
        b = ch[2].At(rows[2], x);
      }
      line[x] = alpha.comp ? OverWhite(qRgba(r, g, b, alpha.At(arow, x))) : qRgb(r, g, b);
    }
  }
  return out;
}

// More than any photograph has: colour and an alpha channel, or CMYK.
constexpr std::uint32_t kMaxComponents = 4;
// OpenJPEG keeps several kilobytes for every tile before it reads any; a
// picture of 200 megapixels in tiles of 256 pixels a side has 3,200.
constexpr std::int64_t kMaxTiles = 4096;

// What the code stream's SIZ segment claims, right after its start marker (in
// a JP2 file, inside the code stream box): OpenJPEG takes the memory of every
// tile's structures and every component's plane by it before it reads a tile.
// Each tile takes at least a tile-part header of 14 bytes. The format lets an
// empty code-block cost almost nothing, so a picture's data sets no bound of
// its own; but a photograph fills its code-blocks, and one bit for each 4,096
// samples (the largest code-block) is less than any photograph is coded in,
// however strongly compressed. The reason to refuse the file, or null.
const char* CodeStreamRefused(const std::uint8_t* d, std::size_t n) {
  static const std::uint8_t soc[4] = {0xFF, 0x4F, 0xFF, 0x51};
  const std::uint8_t* at = std::search(d, d + n, soc, soc + sizeof soc);
  const std::size_t held = std::size_t(d + n - at);
  // The rest is OpenJPEG's to refuse where the file cuts it off.
  if (held < 4 + 2 + 2 + 16) return nullptr;
  const std::uint8_t* siz = at + 4 + 2 + 2;  // past the markers, the length and the capabilities
  const std::int64_t x1 = Be32(siz), y1 = Be32(siz + 4), x0 = Be32(siz + 8), y0 = Be32(siz + 12);
  if (const char* why = DimensionsRefused(x1 - x0, y1 - y0)) return why;
  if (held < 4 + 2 + 2 + 34) return nullptr;
  const std::int64_t tileWidth = Be32(siz + 16), tileHeight = Be32(siz + 20);
  const std::int64_t tileX0 = Be32(siz + 24), tileY0 = Be32(siz + 28);
  const std::uint32_t components = Be16(siz + 32);
  if (components > kMaxComponents) return "too many components in JPEG 2000 file";
  if (tileWidth == 0 || tileHeight == 0 || tileX0 >= x1 || tileY0 >= y1) return nullptr;
  const std::int64_t across = (x1 - tileX0 + tileWidth - 1) / tileWidth;
  const std::int64_t down = (y1 - tileY0 + tileHeight - 1) / tileHeight;
  if (across > kMaxTiles || down > kMaxTiles || across * down > kMaxTiles) return "too many tiles in JPEG 2000 file";
  const std::int64_t tiles = across * down;
  const std::size_t sizEnd = 4 + Be16(at + 4);
  if (held < sizEnd || sizEnd < 4 + 2 + 2 + 34 + 3 * components) return nullptr;
  std::int64_t samples = 0;
  for (std::uint32_t c = 0; c < components; ++c) {
    const std::int64_t dx = siz[34 + 3 * c + 1], dy = siz[34 + 3 * c + 2];
    if (dx == 0 || dy == 0) return nullptr;
    samples += ((x1 + dx - 1) / dx - (x0 + dx - 1) / dx) * ((y1 + dy - 1) / dy - (y0 + dy - 1) / dy);
  }
  constexpr std::int64_t kTilePartHeader = 14, kMostSamplesPerByte = 4096 * 8;
  const std::int64_t least = tiles * kTilePartHeader + samples / kMostSamplesPerByte;
  return std::int64_t(held - sizEnd) < least ? "file ends early" : nullptr;
}

}  // namespace

TDecoded DecodeJpeg2000(const std::uint8_t* data, std::size_t size) {
  const bool jp2 = IsJp2File(data, size);
  if (!jp2 && !(size >= 4 && data[0] == 0xFF && data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51))
    return TDecoded::Failed("not a JPEG 2000 file");
  if (const char* refused = CodeStreamRefused(data, size)) return TDecoded::Failed(refused);
  MemoryStream memory{data, size, 0};
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  opj_codec_t* codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_image_t* image = nullptr;
  // OpenJPEG's own messages are for programmers, and it cannot be stopped
  // inside its decode: a cancel is noticed before and after.
  const char* why = "damaged JPEG 2000 file";
  QImage picture;
  if (!stream || !codec) {
    why = "out of memory";
  } else {
    opj_stream_set_user_data(stream, &memory, nullptr);
    opj_stream_set_user_data_length(stream, size);
    opj_stream_set_read_function(stream, OnRead);
    opj_stream_set_skip_function(stream, OnSkip);
    opj_stream_set_seek_function(stream, OnSeek);
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) && image) {
      if (const char* refused =
              DimensionsRefused(std::int64_t(image->x1) - image->x0, std::int64_t(image->y1) - image->y0)) {
        why = refused;
      } else if (DecodeCancelled()) {
        why = "cancelled";
      } else if (opj_decode(codec, stream, image)) {
        opj_end_decompress(codec, stream);
        if (DecodeCancelled()) why = "cancelled";
        else picture = ToImage(image, why);
      }
    }
  }
  if (image) opj_image_destroy(image);
  if (codec) opj_destroy_codec(codec);
  if (stream) opj_stream_destroy(stream);
  if (picture.isNull()) return TDecoded::Failed(why);
  TDecoded result;
  result.Image = std::move(picture);
  return result;
}

}  // namespace lnv
