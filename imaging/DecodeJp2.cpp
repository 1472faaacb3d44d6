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

// More than any photograph has: colour and an alpha channel, or CMYK.
constexpr std::uint32_t kMaxComponents = 4;

// Calls each(type, body, size) for the boxes in turn until it returns false.
template <class Each>
void ForEachBox(const std::uint8_t* d, std::size_t n, Each each) {
  for (std::size_t p = 0; n - p >= 8;) {
    std::uint64_t length = Be32(d + p);
    std::size_t header = 8;
    if (length == 1) {
      if (n - p < 16) return;
      length = std::uint64_t(Be32(d + p + 8)) << 32 | Be32(d + p + 12);
      header = 16;
    } else if (length == 0) {  // the last box
      length = n - p;
    }
    if (length < header) return;
    length = std::min<std::uint64_t>(length, n - p);
    if (!each(d + p + 4, d + p + header, std::size_t(length) - header)) return;
    p += std::size_t(length);
  }
}

// What a JP2 file's boxes hold beside the picture: where its code stream
// begins, the channels a palette makes of a component (OpenJPEG gives each a
// plane of its own), and whether it says which channel is what.
struct TJp2Boxes {
  const std::uint8_t* CodeStream = nullptr;
  std::size_t CodeStreamSize = 0;
  std::uint32_t PaletteChannels = 0;
  bool ChannelsDefined = false;
};

TJp2Boxes ReadJp2Boxes(const std::uint8_t* d, std::size_t n) {
  TJp2Boxes boxes;
  std::uint32_t palette = 0;
  bool mapped = false;  // OpenJPEG applies a palette only with its component mapping
  ForEachBox(d, n, [&](const std::uint8_t* type, const std::uint8_t* body, std::size_t size) {
    if (std::memcmp(type, "jp2c", 4) == 0) {
      boxes.CodeStream = body;
      boxes.CodeStreamSize = size;
      return false;
    }
    if (std::memcmp(type, "jp2h", 4) == 0) {
      ForEachBox(body, size, [&](const std::uint8_t* inner, const std::uint8_t* b, std::size_t s) {
        if (std::memcmp(inner, "pclr", 4) == 0 && s >= 3) palette = b[2];
        mapped = mapped || std::memcmp(inner, "cmap", 4) == 0;
        boxes.ChannelsDefined = boxes.ChannelsDefined || std::memcmp(inner, "cdef", 4) == 0;
        return true;
      });
    }
    return true;
  });
  if (mapped) boxes.PaletteChannels = palette;
  return boxes;
}

// How the main header codes a component: its resolutions (wavelet levels and
// one), and its code-blocks and each resolution's precincts as powers of two.
struct TCoding {
  std::uint32_t Resolutions = 0;
  std::uint32_t BlockW = 0, BlockH = 0;
  std::uint8_t PrecinctW[33] = {}, PrecinctH[33] = {};

  // From the parameters of a COD or COC segment, at its number of levels;
  // false, the coding left unread, where they are cut short.
  bool Read(const std::uint8_t* p, std::size_t n, bool precincts) {
    if (n < 5 || p[0] > 32 || (precincts && n < 5 + p[0] + 1u)) return false;
    Resolutions = p[0] + 1u;
    BlockW = p[1] + 2u;
    BlockH = p[2] + 2u;
    for (std::uint32_t r = 0; r < Resolutions; ++r) {
      PrecinctW[r] = precincts ? p[5 + r] & 15 : 15;
      PrecinctH[r] = precincts ? p[5 + r] >> 4 : 15;
    }
    return true;
  }
};

// What the main header of a code stream says of its tiles and components.
struct TCodeStream {
  std::int64_t Tiles = 0, TileW = 0, TileH = 0;
  std::uint32_t Components = 0;
  TCoding Coding[kMaxComponents];

  bool Complete() const {
    return Tiles > 0 && std::all_of(Coding, Coding + Components, [](const TCoding& c) { return c.Resolutions > 0; });
  }
};

// The standard's limit; OpenJPEG refuses more before it takes anything.
constexpr std::int64_t kMostTiles = 65535;

// OpenJPEG's memory beside the planes of samples, as measured with it: for
// every tile, as it reads the main header, about 9 KB and 1 KB a component;
// for every precinct and code-block of the tile it decodes, about 170 and 400
// bytes, at every resolution whatever the one it decodes. Rounded up here.
constexpr std::int64_t kTileBytes = 10240, kTileComponentBytes = 1280;
constexpr std::int64_t kPrecinctBytes = 256, kCodeBlockBytes = 512;

std::int64_t TileBytes(const TCodeStream& s) { return s.Tiles * (kTileBytes + kTileComponentBytes * s.Components); }

// The code stream's main header, read before OpenJPEG reads it: it takes the
// structures of every tile as it does, so they are weighed first. Each tile
// takes at least a tile-part header of 14 bytes. The reason to refuse the
// file, or null; s then holds what could be read.
const char* ReadMainHeader(const std::uint8_t* d, std::size_t n, TCodeStream& s) {
  // The rest is OpenJPEG's to refuse where the file cuts it off.
  if (n < 4 + 2 + 2 + 16 || Be32(d) != 0xFF4FFF51u) return nullptr;
  const std::uint8_t* siz = d + 4 + 2 + 2;  // past the markers, the length and the capabilities
  const std::int64_t x1 = Be32(siz), y1 = Be32(siz + 4), x0 = Be32(siz + 8), y0 = Be32(siz + 12);
  if (const char* why = DimensionsRefused(x1 - x0, y1 - y0)) return why;
  if (n < 4 + 2 + 2 + 34) return nullptr;
  const std::int64_t tileWidth = Be32(siz + 16), tileHeight = Be32(siz + 20);
  const std::int64_t tileX0 = Be32(siz + 24), tileY0 = Be32(siz + 28);
  s.Components = Be16(siz + 32);
  if (s.Components > kMaxComponents) return "too many components in JPEG 2000 file";
  if (tileWidth == 0 || tileHeight == 0 || tileX0 >= x1 || tileY0 >= y1) return nullptr;
  const std::int64_t across = (x1 - tileX0 + tileWidth - 1) / tileWidth;
  const std::int64_t down = (y1 - tileY0 + tileHeight - 1) / tileHeight;
  if (across > kMostTiles || down > kMostTiles || across * down > kMostTiles) return "damaged JPEG 2000 file";
  s.Tiles = across * down;
  s.TileW = std::min(tileWidth, x1 - x0);
  s.TileH = std::min(tileHeight, y1 - y0);
  constexpr std::int64_t kTilePartHeader = 14;
  std::size_t at = 4 + Be16(d + 4);  // past SIZ
  if (at > n) return nullptr;
  if (std::int64_t(n - at) < s.Tiles * kTilePartHeader) return "file ends early";
  // COD codes every component but those that a COC segment codes, before or after it.
  TCoding all;
  bool own[kMaxComponents] = {};
  for (; n - at >= 4 && Be16(d + at) != 0xFF90; at += 2 + Be16(d + at + 2)) {
    const std::uint32_t marker = Be16(d + at), length = Be16(d + at + 2);
    const std::uint8_t* body = d + at + 4;
    if (length < 2 || n - at < 2 + length) break;
    const std::size_t size = length - 2u;
    if (marker == 0xFF52 && size >= 5) {
      all.Read(body + 5, size - 5, body[0] & 1);
    } else if (marker == 0xFF53 && size >= 2 && body[0] < s.Components) {
      own[body[0]] = s.Coding[body[0]].Read(body + 2, size - 2, body[1] & 1);
    }
  }
  for (std::uint32_t c = 0; c < s.Components; ++c)
    if (!own[c]) s.Coding[c] = all;
  return WorkRefused(TileBytes(s));
}

std::int64_t CeilShift(std::int64_t v, std::uint32_t by) {
  return by >= 40 ? v > 0 : (v + (std::int64_t(1) << by) - 1) >> by;
}

// The precincts and code-blocks of a tile-component of w x h samples over all
// its resolutions, at most: each band's code-blocks are cut by its
// precincts, and the grids of both may add a partial one at each edge.
std::int64_t StructureBytes(std::int64_t w, std::int64_t h, const TCoding& coding) {
  std::int64_t bytes = 0;
  for (std::uint32_t res = 0; res < coding.Resolutions; ++res) {
    const std::uint32_t halvings = coding.Resolutions - 1 - res;
    const std::uint32_t px = coding.PrecinctW[res], py = coding.PrecinctH[res];
    const std::int64_t precincts =
        (CeilShift(CeilShift(w, halvings), px) + 1) * (CeilShift(CeilShift(h, halvings), py) + 1);
    // Above the lowest resolution, three bands of half its size, their
    // precincts halved too.
    const int bands = res == 0 ? 1 : 3;
    const std::uint32_t bandHalvings = res == 0 ? halvings : halvings + 1;
    const std::uint32_t bx = std::min(coding.BlockW, res == 0 ? px : px - std::min(px, 1u));
    const std::uint32_t by = std::min(coding.BlockH, res == 0 ? py : py - std::min(py, 1u));
    const std::int64_t blocks =
        (CeilShift(CeilShift(w, bandHalvings), bx) + 1) * (CeilShift(CeilShift(h, bandHalvings), by) + 1);
    bytes += bands * (precincts * kPrecinctBytes + blocks * kCodeBlockBytes);
  }
  return bytes;
}

// What OpenJPEG takes to decode the picture with each side divided by
// 2^reduce (rounded up as the standard does): 4 bytes a sample for every
// component, the decoded tile's own planes beside them where there is more
// than one tile, the planes a palette makes, its structures, and a copy of
// the file's data.
class TDecodeWork {
 public:
  TDecodeWork(const opj_image_t* image, const TCodeStream& stream, std::size_t size, std::uint32_t paletteChannels)
      : fImage(image), fPalette(paletteChannels), fOneTile(stream.Tiles == 1) {
    fFixed = std::int64_t(size) + TileBytes(stream);
    for (std::uint32_t c = 0; c < image->numcomps; ++c) {
      const TCoding& coding = stream.Coding[c];
      fTileW[c] = (stream.TileW + image->comps[c].dx - 1) / image->comps[c].dx;
      fTileH[c] = (stream.TileH + image->comps[c].dy - 1) / image->comps[c].dy;
      fFixed += StructureBytes(fTileW[c], fTileH[c], coding);
      fMostReduce = std::min(fMostReduce, coding.Resolutions - std::min(coding.Resolutions, 1u));
    }
  }

  // The fewest wavelet levels of a component.
  std::uint32_t MostReduce() const { return fMostReduce; }

  std::int64_t Bytes(std::uint32_t reduce) const {
    std::int64_t planes = 0, tile = 0, largest = 0;
    for (std::uint32_t c = 0; c < fImage->numcomps; ++c) {
      const opj_image_comp_t& comp = fImage->comps[c];
      const std::int64_t plane = (CeilShift(std::int64_t(comp.x0) + comp.w, reduce) - CeilShift(comp.x0, reduce)) *
                                 (CeilShift(std::int64_t(comp.y0) + comp.h, reduce) - CeilShift(comp.y0, reduce));
      planes += plane;
      largest = std::max(largest, plane);
      tile += CeilShift(fTileW[c], reduce) * CeilShift(fTileH[c], reduce);
    }
    return fFixed + 4 * (planes + (fOneTile ? 0 : tile) + fPalette * largest);
  }

 private:
  const opj_image_t* fImage;
  std::int64_t fPalette;
  bool fOneTile;
  std::int64_t fFixed = 0;
  std::int64_t fTileW[kMaxComponents] = {}, fTileH[kMaxComponents] = {};
  std::uint32_t fMostReduce = 32;
};

// One component, resampled to the first component's grid and scaled to 8
// bits: rounded from more bits, stretched from fewer.
struct Channel {
  const opj_image_comp_t* comp = nullptr;
  std::vector<int> columnAt;        // source column for each output column
  std::vector<std::uint8_t> eight;  // by sample value, up to 16 bits
  std::int64_t offset = 0, most = 0;

  bool Usable(std::uint32_t outW) {
    if (!comp || !comp->data || comp->w == 0 || comp->h == 0 || comp->prec < 1 || comp->prec > 31) return false;
    columnAt.resize(outW);
    for (std::uint32_t x = 0; x < outW; ++x) columnAt[x] = int(std::uint64_t(x) * comp->w / outW);
    offset = comp->sgnd ? std::int64_t(1) << (comp->prec - 1) : 0;
    most = (std::int64_t(1) << comp->prec) - 1;
    if (comp->prec <= 16) {
      eight.resize(std::size_t(most) + 1);
      for (std::int64_t v = 0; v <= most; ++v) eight[std::size_t(v)] = std::uint8_t(Scaled(v));
    }
    return true;
  }
  int Scaled(std::int64_t v) const {
    if (comp->prec > 8) return int((v * 255 + most / 2) / most);
    return comp->prec < 8 ? int(v * 255 / most) : int(v);
  }
  int Row(std::uint32_t y, std::uint32_t outH) const { return int(std::uint64_t(y) * comp->h / outH); }
  int At(int row, std::uint32_t x) const {
    const std::int64_t v =
        std::clamp<std::int64_t>(comp->data[std::size_t(row) * comp->w + std::size_t(columnAt[x])] + offset, 0, most);
    return eight.empty() ? Scaled(v) : eight[std::size_t(v)];
  }
};

int Clamp8(double v) { return std::clamp(int(v + 0.5 - (v < 0)), 0, 255); }

// Ink of 0 to 255 on white, under black ink k.
int Ink(int ink, int k) { return ((255 - ink) * (255 - k) + 127) / 255; }

// The picture, or null with the reason in why. channelsDefined: the file says
// which channel is what.
QImage ToImage(const opj_image_t* image, bool channelsDefined, const char*& why) {
  why = "damaged JPEG 2000 file";
  if (image->numcomps < 1 || !image->comps) return {};
  const std::uint32_t w = image->comps[0].w, h = image->comps[0].h;
  if (const char* refused = DimensionsRefused(w, h)) return (why = refused), QImage();
  const std::uint32_t n = image->numcomps;
  const bool colour = n >= 3;
  const bool cmyk = n >= 4 && image->color_space == OPJ_CLRSPC_CMYK;
  const std::uint32_t used = cmyk ? 4 : colour ? 3 : 1;
  Channel ch[4];
  for (std::uint32_t c = 0; c < used; ++c) {
    ch[c].comp = &image->comps[c];
    if (!ch[c].Usable(w)) return {};
  }
  // An alpha channel is laid over white: one the file marks, or where it says
  // nothing of its channels, the one after the colour, as other readers take
  // it. OpenJPEG marks a channel of no type said as alpha too.
  Channel alpha;
  for (std::uint32_t c = used; c < n && !alpha.comp; ++c)
    if (image->comps[c].alpha == 1 || image->comps[c].alpha == 2) alpha.comp = &image->comps[c];
  if (!alpha.comp && !channelsDefined && used < n) alpha.comp = &image->comps[used];
  if (alpha.comp && !alpha.Usable(w)) alpha.comp = nullptr;
  const bool ycc = colour && !cmyk &&
                   (image->color_space == OPJ_CLRSPC_SYCC ||
                    (image->color_space != OPJ_CLRSPC_SRGB && image->comps[0].dx == 1 && image->comps[0].dy == 1 &&
                     (image->comps[1].dx > 1 || image->comps[1].dy > 1)));
  QImage out = NewPicture(int(w), int(h));
  if (out.isNull()) return (why = "out of memory"), QImage();
  for (std::uint32_t y = 0; y < h; ++y) {
    if (DecodeCancelled()) return (why = "cancelled"), QImage();
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(int(y)));
    int rows[4] = {};
    for (std::uint32_t c = 0; c < used; ++c) rows[c] = ch[c].Row(y, h);
    const int arow = alpha.comp ? alpha.Row(y, h) : 0;
    for (std::uint32_t x = 0; x < w; ++x) {
      int r, g, b;
      if (!colour) {
        r = g = b = ch[0].At(rows[0], x);
      } else if (cmyk) {
        const int k = ch[3].At(rows[3], x);
        r = Ink(ch[0].At(rows[0], x), k);
        g = Ink(ch[1].At(rows[1], x), k);
        b = Ink(ch[2].At(rows[2], x), k);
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

}  // namespace

TDecoded DecodeJpeg2000(const std::uint8_t* data, std::size_t size) {
  const bool jp2 = IsJp2File(data, size);
  if (!jp2 && !(size >= 4 && data[0] == 0xFF && data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51))
    return TDecoded::Failed("not a JPEG 2000 file");
  const TJp2Boxes boxes = jp2 ? ReadJp2Boxes(data, size) : TJp2Boxes{data, size};
  TCodeStream main;
  if (const char* refused = ReadMainHeader(boxes.CodeStream, boxes.CodeStreamSize, main))
    return TDecoded::Failed(refused);
  if (boxes.PaletteChannels > kMaxComponents) return TDecoded::Failed("too many components in JPEG 2000 file");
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
    // What OpenJPEG reads agrees with the main header read above, or the
    // file is not the one weighed.
    if (opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) && image &&
        image->numcomps == main.Components && main.Complete()) {
      if (const char* refused =
              DimensionsRefused(std::int64_t(image->x1) - image->x0, std::int64_t(image->y1) - image->y0)) {
        why = refused;
      } else if (DecodeCancelled()) {
        why = "cancelled";
      } else {
        // A picture whose decoding would take more than the budget is read
        // at the largest resolution that fits, as the view shrinks it anyway.
        // That budget is the process's, so that the picture is the same on
        // every thread; a thread's smaller one refuses it for the budget.
        const TDecodeWork work(image, main, size, boxes.PaletteChannels);
        std::uint32_t reduce = 0;
        while (reduce < work.MostReduce() && work.Bytes(reduce) > ProcessWorkBudget()) ++reduce;
        if (const char* refused = WorkRefused(work.Bytes(reduce))) {
          why = refused;
        } else if ((reduce == 0 || opj_set_decoded_resolution_factor(codec, reduce)) &&
                   opj_decode(codec, stream, image)) {
          opj_end_decompress(codec, stream);
          if (DecodeCancelled()) why = "cancelled";
          else picture = ToImage(image, boxes.ChannelsDefined, why);
        } else if (reduce > 0) {
          // A tile with fewer levels than the main header's, so that none is
          // left to drop there: too large all the same.
          why = WorkRefused(work.Bytes(0));
        }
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
