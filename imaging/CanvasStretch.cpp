// The canvas's StretchBlt: the HALFTONE resampler (area average when shrinking,
// bilinear when enlarging, an exact copy at 1:1) and the nearest-pixel stretch, as
// separable passes, a vertical one into a weighed row and a horizontal one out of it.
#include <algorithm>
#include <climits>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "imaging/CanvasPixels.h"
#include "imaging/CanvasStretchTaps.h"
#include "imaging/RowBands.h"
#include "imaging/VectorPixels.h"

namespace lnv {

using namespace canvasdetail;
using namespace stretchdetail;

namespace {

// The rows of a destination row are first weighed into one row of 16-bit channels
// (blue, green, red, unused) at 128 times the pixel values; then each destination
// pixel weighs its columns of that row. A destination row with a single source row
// skips the first pass: its columns are weighed straight from the source row. Sums
// are 32-bit; a large reduction divides by its sum with a float multiplication
// (exact to far below a level), and where the sums could pass 32 bits the scalar
// loops, on 64 bits, do the whole row.
constexpr int kInterShift = 7;  // 128 times the pixel value
// Limits of the sum of a pixel's weights in a large reduction: 255 (a byte) or
// 255 * 128 (a weighed value) times the sum stays below 2^31.
constexpr int64_t kRowSumLimit = 8'000'000;
constexpr int64_t kColumnSumLimit = 65'000;

// The channels of two pixels as eight 16-bit values.
#if defined(__SSE2__)
inline __m128i twoPixels(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
inline __m128i twoPixels(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif
inline int channel(const uint8_t* pixels, int64_t i, int c) { return pixels[4 * i + c]; }
inline int channel(const int16_t* pixels, int64_t i, int c) { return pixels[4 * i + c]; }

#ifdef LNV_VECTOR_PIXELS_AVX2
// The sums divided by 2^Shift, rounded; with Shift 0 multiplied by the scale instead.
template <int Shift>
__attribute__((target("avx2"), always_inline)) inline __m256i finishSums(__m256i acc, __m256 scale) {
  if constexpr (Shift > 0) return _mm256_srai_epi32(_mm256_add_epi32(acc, _mm256_set1_epi32(1 << (Shift - 1))), Shift);
  return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(acc), scale), _mm256_set1_ps(0.5f)));
}

// The vector loop of the vertical pass eight pixels at a time, with the same sums and
// the same rounding. Returns the column it got to.
template <typename Out, int Shift>
__attribute__((target("avx2"))) int verticalPassAvx2(const uint32_t* const* rows, const int16_t* weights, int taps,
                                                     int cols, float scale, Out* out) {
  constexpr bool pixels = std::is_same_v<Out, uint32_t>;
  const __m256i zero = _mm256_setzero_si256();
  const __m256 vscale = _mm256_set1_ps(scale);
  int x = 0;
  for (; x + 8 <= cols; x += 8) {
    // Within each half: acc0 pixel 0 (4), acc1 pixel 1 (5), acc2 pixel 2 (6), acc3 pixel 3 (7).
    __m256i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
    for (int t = 0; t < taps; t += 2) {
      const bool pair = t + 1 < taps;
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[t] + x));
      const __m256i b = pair ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[t + 1] + x)) : zero;
      const __m256i w = _mm256_set1_epi32(int(uint16_t(weights[t])) | (pair ? int(weights[t + 1]) << 16 : 0));
      const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
      const __m256i blo = _mm256_unpacklo_epi8(b, zero), bhi = _mm256_unpackhi_epi8(b, zero);
      acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi16(alo, blo), w));
      acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi16(alo, blo), w));
      acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi16(ahi, bhi), w));
      acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi16(ahi, bhi), w));
    }
    // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7.
    const __m256i lo = _mm256_packs_epi32(finishSums<Shift>(acc0, vscale), finishSums<Shift>(acc1, vscale));
    const __m256i hi = _mm256_packs_epi32(finishSums<Shift>(acc2, vscale), finishSums<Shift>(acc3, vscale));
    if constexpr (pixels) {
      const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_permute2x128_si256(lo, hi, 0x20));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x + 16), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
  }
  return x;
}
#endif

// Columns [0, cols) of the rows weighed into out: 16-bit channels at 128 times the
// pixel value, or finished pixels. Scale is (128 or 1) / sum of the row's weights
// when they do not sum to kOne.
template <typename Out>
void verticalPass(const uint32_t* const* rows, const int16_t* weights, int taps, int cols, bool shift, float scale,
                  bool simd, Out* out) {
  constexpr bool pixels = std::is_same_v<Out, uint32_t>;
  constexpr int down = pixels ? kOneShift : kOneShift - kInterShift;
  int x = 0;
  const float half = 0.5f;
#if defined(__SSE2__)
  if (simd) {
#ifdef LNV_VECTOR_PIXELS_AVX2
    if (CpuHasAvx2())
      x = shift ? verticalPassAvx2<Out, down>(rows, weights, taps, cols, scale, out)
                : verticalPassAvx2<Out, 0>(rows, weights, taps, cols, scale, out);
#endif
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (down - 1));
    const __m128 vscale = _mm_set1_ps(scale), vhalf = _mm_set1_ps(half);
    auto finish = [&](__m128i acc) {
      if (shift) return _mm_srai_epi32(_mm_add_epi32(acc, round), down);
      return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(acc), vscale), vhalf));
    };
    for (; x + 4 <= cols; x += 4) {
      __m128i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
      for (int t = 0; t < taps; t += 2) {
        const bool pair = t + 1 < taps;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + x));
        const __m128i b = pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t + 1] + x)) : zero;
        const __m128i w = _mm_set1_epi32(int(uint16_t(weights[t])) | (pair ? int(weights[t + 1]) << 16 : 0));
        const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
        const __m128i blo = _mm_unpacklo_epi8(b, zero), bhi = _mm_unpackhi_epi8(b, zero);
        acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(alo, blo), w));
        acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(alo, blo), w));
        acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(ahi, bhi), w));
        acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(ahi, bhi), w));
      }
      const __m128i lo = _mm_packs_epi32(finish(acc0), finish(acc1));
      const __m128i hi = _mm_packs_epi32(finish(acc2), finish(acc3));
      if constexpr (pixels) {
        const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
      } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 8), hi);
      }
    }
  }
#else
  (void)simd;
#endif
  for (; x < cols; ++x) {
    uint32_t pixel = 0xFF000000u;
    for (int c = 0; c < 4; ++c) {
      int64_t m = 0;
      for (int t = 0; t < taps; ++t) m += int64_t((rows[t][x] >> (8 * c)) & 0xFFu) * weights[t];
      const int64_t v = shift ? (m + (1 << (down - 1))) >> down : int64_t(float(m) * scale + half);
      if constexpr (pixels) {
        if (c < 3) pixel |= uint32_t(std::clamp<int64_t>(v, 0, 255)) << (8 * c);
      } else {
        out[4 * x + c] = int16_t(v);
      }
    }
    if constexpr (pixels) out[x] = pixel;
  }
}

// Destination pixels [from, to) of one row from the weighed row or, with bytes, the
// source row itself. Pairs holds each pixel's weights two by two (low half the
// first), Halves pairs a pixel (the template's count, or halves when it is 0); Scale
// is each pixel's 1 / sum, in units of the input, when the weights do not sum to kOne.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
bool hasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

// The horizontal pass straight from source bytes with weights that sum to kOne, one
// or two pairs of taps a pixel: a byte shuffle puts each pair's channels side by
// side (blue of the first, blue of the second, green, ...), where the plain vector
// loop unpacks and interleaves. The sums are the same. Returns the pixel it got to.
template <int Halves>
__attribute__((target("ssse3"), always_inline)) inline __m128i weighBytePairs(const uint8_t* px, const uint32_t* wp) {
  const __m128i spread = _mm_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
  __m128i acc;
  if constexpr (Halves == 1) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(px));
    acc = _mm_madd_epi16(_mm_shuffle_epi8(v, spread), _mm_set1_epi32(int(wp[0])));
  } else {
    // The 16 bytes of both pairs, as the plain loop reads them in two halves.
    const __m128i spreadHigh = _mm_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    acc = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(v, spread), _mm_set1_epi32(int(wp[0]))),
                        _mm_madd_epi16(_mm_shuffle_epi8(v, spreadHigh), _mm_set1_epi32(int(wp[1]))));
  }
  return _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(1 << (kOneShift - 1))), kOneShift);
}

template <int Halves>
__attribute__((target("ssse3"))) size_t bytePairsPass(const uint8_t* in, const int32_t* first,
                                                      const uint32_t* pairs, size_t from, size_t to, uint32_t* d) {
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  size_t i = from;
  for (; i + 2 <= to; i += 2, d += 2) {
    const __m128i words = _mm_packs_epi32(weighBytePairs<Halves>(in + 4 * first[i], pairs + i * Halves),
                                          weighBytePairs<Halves>(in + 4 * first[i + 1], pairs + (i + 1) * Halves));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_packus_epi16(words, words), opaque));
  }
  return i;
}
#define LNV_CANVAS_SSSE3 1
#endif

template <typename In, bool Shift, int Halves>
void horizontalPass(const In* in, const int32_t* first, const uint32_t* pairs, const float* scale, int halves,
                    size_t from, size_t to, bool simd, uint32_t* d) {
  constexpr int shift = kOneShift + (std::is_same_v<In, int16_t> ? kInterShift : 0);
  const size_t n = Halves > 0 ? size_t(Halves) : size_t(halves);
  size_t i = from;
#ifdef LNV_CANVAS_SSSE3
  if constexpr (std::is_same_v<In, uint8_t> && Shift && Halves > 0) {
    if (simd && hasSsse3()) {
      i = bytePairsPass<Halves>(in, first, pairs, from, to, d);
      d += i - from;
    }
  }
#endif
#if defined(__SSE2__)
  if (simd) {
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    auto weigh = [&](size_t p) {
      const In* px = in + 4 * first[p];
      const uint32_t* wp = pairs + p * n;
      __m128i acc = _mm_setzero_si128();
      for (size_t h = 0; h < n; ++h) {
        const __m128i v = twoPixels(px + 8 * h);
        const __m128i byChannel = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(byChannel, _mm_set1_epi32(int(wp[h]))));
      }
      if constexpr (Shift) return _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(1 << (shift - 1))), shift);
      return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(acc), _mm_set1_ps(scale[p])), _mm_set1_ps(0.5f)));
    };
    for (; i + 2 <= to; i += 2, d += 2) {
      const __m128i words = _mm_packs_epi32(weigh(i), weigh(i + 1));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_packus_epi16(words, words), opaque));
    }
  }
#else
  (void)simd;
#endif
  for (; i < to; ++i, ++d) {
    const uint32_t* wp = pairs + i * n;
    uint32_t out = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      int64_t s = 0;
      for (size_t t = 0; t < 2 * n; ++t) {
        const int w = int16_t(wp[t / 2] >> (16 * (t & 1)));
        if (w != 0) s += int64_t(channel(in, first[i] + int64_t(t), c)) * w;
      }
      const int64_t v = Shift ? (s + (int64_t(1) << (shift - 1))) >> shift : int64_t(float(s) * scale[i] + 0.5f);
      out |= uint32_t(std::clamp<int64_t>(v, 0, 255)) << (8 * c);
    }
    *d = out;
  }
}

// A single tap a pixel: each destination pixel is its source column's value.
template <typename In>
void columnPass(const In* in, const int32_t* first, size_t from, size_t to, uint32_t* d) {
  size_t i = from;
  if constexpr (std::is_same_v<In, uint8_t>) {
    const uint32_t* px = reinterpret_cast<const uint32_t*>(in);
    for (; i < to; ++i, ++d) *d = px[first[i]] | 0xFF000000u;
    return;
  }
#if defined(__SSE2__)
  const __m128i round = _mm_set1_epi16(1 << (kInterShift - 1)), opaque = _mm_set1_epi32(int(0xFF000000u));
  for (; i + 2 <= to; i += 2, d += 2) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * first[i]));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * first[i + 1]));
    const __m128i v = _mm_srai_epi16(_mm_add_epi16(_mm_unpacklo_epi64(a, b), round), kInterShift);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_packus_epi16(v, v), opaque));
  }
#endif
  for (; i < to; ++i, ++d) {
    const In* px = in + 4 * first[i];
    uint32_t out = 0xFF000000u;
    for (int c = 0; c < 3; ++c)
      out |= uint32_t(std::clamp((px[c] + (1 << (kInterShift - 1))) >> kInterShift, 0, 255)) << (8 * c);
    *d = out;
  }
}

#if defined(__SSE2__)
// Each column k of a row as the pixels k and k + 1 channel by channel (blue of k,
// blue of k + 1, green of k, ...), so that one multiply-add weighs two taps. Where a
// row has fewer columns than destination pixels (an enlargement) this is cheaper
// than pairing the taps of every destination pixel anew.
template <typename In>
void pairColumns(const In* in, int64_t count, int16_t* out) {
  for (int64_t k = 0; k < count; ++k) {
    const __m128i v = twoPixels(in + 4 * k);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * k), _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8)));
  }
}

// The two weights of a pair of taps, four times over.
struct alignas(16) TPairWeights {
  uint32_t W[4];
};

// Destination pixels [from, to) from the paired columns, Halves pairs of taps a
// pixel with the weights w; the sums are divided by 2^Shift, or with Shift 0 by
// multiplying with the pixel's scale.

template <int Halves, int Shift>
void pairedPass(const int16_t* paired, const int32_t* first, const TPairWeights* w, const float* scale, size_t from,
                size_t to, uint32_t* d) {
  auto weights = [&](size_t k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(w[k].W)); };
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  auto weigh = [&](size_t i) {
    const int16_t* p = paired + 8 * first[i];
    __m128i acc = _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), weights(i * Halves));
    if constexpr (Halves == 2)
      acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
                                              weights(i * Halves + 1)));
    if constexpr (Shift > 0) return _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(1 << (Shift - 1))), Shift);
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(acc), _mm_set1_ps(scale[i])), _mm_set1_ps(0.5f)));
  };
  size_t i = from;
  for (; i + 4 <= to; i += 4, d += 4) {
    const __m128i a = _mm_packs_epi32(weigh(i), weigh(i + 1)), b = _mm_packs_epi32(weigh(i + 2), weigh(i + 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_packus_epi16(a, b), opaque));
  }
  for (; i < to; ++i, ++d) {
    const __m128i a = _mm_packs_epi32(weigh(i), weigh(i));
    *d = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(a, a))) | 0xFF000000u;
  }
}

template <int Shift>
void pairedPass(int halves, const int16_t* paired, const int32_t* first, const TPairWeights* w, const float* scale,
                size_t from, size_t to, uint32_t* d) {
  if (halves == 1) pairedPass<1, Shift>(paired, first, w, scale, from, to, d);
  else pairedPass<2, Shift>(paired, first, w, scale, from, to, d);
}
#endif

#ifdef LNV_VECTOR_PIXELS_AVX2
// The horizontal pass for one or two pairs of taps a pixel, eight pixels at a time,
// straight from the weighed row (16-bit) or the source bytes: a byte shuffle puts
// each pair's channels side by side (blue of the first, blue of the second, green,
// ...), so neither the pairs of a row nor those of a pixel are laid out beforehand.
// The sums and the rounding are those of the other passes. Shift divides the sums,
// or with 0 each pixel's scale multiplies them. Returns the pixel it got to.
template <typename In, int Halves>
__attribute__((target("avx2"), always_inline)) inline __m256i pairTaps(const In* in, int32_t a, int32_t b, int half) {
  // Pixels of one pair (or of both pairs) of a destination pixel: a in the low half, b in the high.
  if constexpr (std::is_same_v<In, int16_t>) {
    const __m256i v = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * (a + 2 * half)))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * (b + 2 * half))), 1);
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2,
                                                   3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15));
  } else {
    const __m256i v =
        Halves == 1
            ? _mm256_inserti128_si256(
                  _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * a))),
                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * b)), 1)
            : _mm256_inserti128_si256(
                  _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * a))),
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * b)), 1);
    const int o = 8 * half;
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(o, -1, o + 4, -1, o + 1, -1, o + 5, -1, o + 2, -1, o + 6, -1, o + 3,
                                                   -1, o + 7, -1, o, -1, o + 4, -1, o + 1, -1, o + 5, -1, o + 2, -1,
                                                   o + 6, -1, o + 3, -1, o + 7, -1));
  }
}

template <typename In, int Halves, int Shift>
__attribute__((target("avx2"))) size_t pairsPassAvx2(const In* in, const int32_t* first, const uint32_t* pairs,
                                                     const float* scale, size_t from, size_t to, uint32_t* d) {
  const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
  size_t i = from;
  for (; i + 8 <= to; i += 8, d += 8) {
    // Eight pixels in four registers, each pixel k with k + 2: (0, 2), (1, 3), (4, 6), (5, 7),
    // so that packing brings them back in order.
    __m256i sums[4];
    const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + i * Halves));
    const __m256i w1 =
        Halves == 2 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + i * Halves + 8)) : w0;
    const __m256 sc = Shift == 0 ? _mm256_loadu_ps(scale + i) : _mm256_setzero_ps();
    for (int r = 0; r < 4; ++r) {
      const int k = (r & 1) + 4 * (r >> 1);  // 0, 1, 4, 5
      __m256i acc = _mm256_setzero_si256();
      for (int h = 0; h < Halves; ++h) {
        // The weights of pixels k and k + 2 for this pair, each four times.
        const int at = Halves == 1 ? k : 2 * (k & 3) + h;
        const __m256i w = _mm256_permutevar8x32_epi32(Halves == 2 && k >= 4 ? w1 : w0,
                                                      _mm256_setr_epi32(at, at, at, at, at + 2 * Halves, at + 2 * Halves,
                                                                        at + 2 * Halves, at + 2 * Halves));
        acc = _mm256_add_epi32(acc, _mm256_madd_epi16(pairTaps<In, Halves>(in, first[i + k], first[i + k + 2], h), w));
      }
      const __m256 s = _mm256_permutevar8x32_ps(sc, _mm256_setr_epi32(k, k, k, k, k + 2, k + 2, k + 2, k + 2));
      sums[r] = finishSums<Shift>(acc, s);
    }
    const __m256i low = _mm256_packs_epi32(sums[0], sums[1]);   // pixels 0, 1 | 2, 3
    const __m256i high = _mm256_packs_epi32(sums[2], sums[3]);  // pixels 4, 5 | 6, 7
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_or_si256(bytes, opaque));
  }
  return i;
}

template <typename In, int Shift>
size_t pairsPassAvx2(int halves, const In* in, const int32_t* first, const uint32_t* pairs, const float* scale,
                     size_t from, size_t to, uint32_t* d) {
  return halves == 1 ? pairsPassAvx2<In, 1, Shift>(in, first, pairs, scale, from, to, d)
                     : pairsPassAvx2<In, 2, Shift>(in, first, pairs, scale, from, to, d);
}
#endif

template <typename In>
void weighColumns(const TTaps& tx, const In* in, const int32_t* first, const uint32_t* pairs, const float* scale,
                  int halves, size_t from, size_t to, bool simd, uint32_t* d) {
  if (tx.K == 1) return columnPass(in, first, from, to, d);
  if (tx.Shift) {
    if (halves == 1) return horizontalPass<In, true, 1>(in, first, pairs, scale, 1, from, to, simd, d);
    if (halves == 2) return horizontalPass<In, true, 2>(in, first, pairs, scale, 2, from, to, simd, d);
    return horizontalPass<In, true, 0>(in, first, pairs, scale, halves, from, to, simd, d);
  }
  horizontalPass<In, false, 0>(in, first, pairs, scale, halves, from, to, simd, d);
}

// What a stretch works out before its rows: the taps of the visible columns and
// rows and the way each row is weighed. The rows' drawing keeps it, as it may run
// later (as a step) and on several threads at once, each band with rows of its own
// to weigh into.
struct TStretchRows {
  QImage Source;
  uchar* Dest = nullptr;
  qsizetype DestStride = 0;
  std::shared_ptr<const TRegion> Clip;
  int64_t X0 = 0, X1 = 0, Y0 = 0;
  TTaps Tx, Ty;
  bool Simd = false;
  int32_t ColLo = 0;
  int Cols = 0, Halves = 0;
  std::vector<int32_t> FirstRel;
  std::vector<uint32_t> Pairs;
  std::vector<float> ScaleBytes, ScaleInter;
  size_t InterSize = 0;
  bool PairsInsideRow = false, ColumnsInOrder = false, WidePairs = false;
#if defined(__SSE2__)
  int64_t PairCount = 0;
  bool Paired = false;
  std::vector<TPairWeights> PairWeights;
#endif

  void Draw(TRowBand Band) const;
};

void TStretchRows::Draw(TRowBand Band) const {
  const TTaps &tx = Tx, &ty = Ty;
  const int64_t x0 = X0, x1 = X1, y0 = Y0;
  const bool simd = Simd, pairsInsideRow = PairsInsideRow, columnsInOrder = ColumnsInOrder;
  const int32_t colLo = ColLo;
  const int cols = Cols, halves = Halves;
  const std::vector<int32_t>& firstRel = FirstRel;
  const std::vector<uint32_t>& pairs = Pairs;
  const std::vector<float> &scaleBytes = ScaleBytes, &scaleInter = ScaleInter;
  const uchar* sp = Source.constBits();
  const qsizetype srcStride = Source.bytesPerLine();
  uchar* dst = Dest;
  const qsizetype dstStride = DestStride;
#ifdef LNV_VECTOR_PIXELS_AVX2
  const bool widePairs = WidePairs;
#endif
#if defined(__SSE2__)
  const int64_t pairCount = PairCount;
  const bool paired = Paired;
  const std::vector<TPairWeights>& pairWeights = PairWeights;
#endif
  std::vector<int16_t> inter(InterSize, 0);
  std::vector<const uint32_t*> rows(size_t(ty.K)), shifted(size_t(ty.K));
  std::vector<int16_t> weights(size_t(ty.K));
#if defined(__SSE2__)
  std::vector<int16_t> pairedRow(paired ? size_t(pairCount) * 8 : 0);
#endif
  for (int64_t y = Band.Top; y < Band.Bottom; ++y) {
    std::span<const TSpan> clipRow;
    if (Clip) {
      clipRow = Clip->Row(int(y));
      if (clipRow.empty()) continue;
    }
    const size_t j = size_t(y - y0);
    int taps = 0, lastRow = 0;
    for (int k = 0; k < ty.K; ++k) {
      const int16_t w = ty.Weight[j * size_t(ty.K) + size_t(k)];
      if (w == 0) continue;
      lastRow = ty.First[j] + k;
      rows[size_t(taps)] = reinterpret_cast<const uint32_t*>(sp + lastRow * srcStride) + colLo;
      weights[size_t(taps)] = w;
      ++taps;
    }
    const bool rowShift = ty.Shift || taps == 1;
    const float rowScale = ty.Shift ? 1.f : ty.Scale[j];
    uint32_t* drow = reinterpret_cast<uint32_t*>(dst + y * dstStride);
    const bool inPlace = taps == 1 && (pairsInsideRow || lastRow + 1 < Source.height());
    if (columnsInOrder && !inPlace) {
      // Columns one to one: the weighed rows are the destination pixels.
      auto put = [&](int64_t a, int64_t b) {
        for (int t = 0; t < taps; ++t) shifted[size_t(t)] = rows[size_t(t)] + firstRel[size_t(a - x0)];
        verticalPass(shifted.data(), weights.data(), taps, int(b - a), rowShift, rowScale, simd, drow + a);
      };
      if (!Clip) put(x0, x1);
      else
        for (const TSpan& s : clipRow) {
          if (s.X1 <= x0) continue;
          if (s.X0 >= x1) break;
          put(std::max<int64_t>(s.X0, x0), std::min<int64_t>(s.X1, x1));
        }
      continue;
    }
    if (!inPlace)
      verticalPass(rows.data(), weights.data(), taps, cols, rowShift, float(1 << kInterShift) * rowScale, simd,
                   inter.data());
#if defined(__SSE2__)
    if (paired) {
      if (inPlace) pairColumns(reinterpret_cast<const uint8_t*>(rows[0]), pairCount, pairedRow.data());
      else pairColumns(inter.data(), pairCount, pairedRow.data());
    }
#endif
    auto put = [&](int64_t a, int64_t b) {
      size_t from = size_t(a - x0);
      const size_t to = size_t(b - x0);
#ifdef LNV_VECTOR_PIXELS_AVX2
      if (widePairs) {
        // The last few pixels of the row are left to the pass below.
        const int32_t* f = firstRel.data();
        size_t done;
        if (inPlace) {
          const uint8_t* in = reinterpret_cast<const uint8_t*>(rows[0]);
          done = tx.Shift ? pairsPassAvx2<uint8_t, kOneShift>(halves, in, f, pairs.data(), nullptr, from, to, drow + a)
                          : pairsPassAvx2<uint8_t, 0>(halves, in, f, pairs.data(), scaleBytes.data(), from, to, drow + a);
        } else {
          done = tx.Shift ? pairsPassAvx2<int16_t, kOneShift + kInterShift>(halves, inter.data(), f, pairs.data(),
                                                                            nullptr, from, to, drow + a)
                          : pairsPassAvx2<int16_t, 0>(halves, inter.data(), f, pairs.data(), scaleInter.data(), from,
                                                      to, drow + a);
        }
        a += int64_t(done - from);
        from = done;
      }
#endif
#if defined(__SSE2__)
      if (paired) {
        const int32_t* f = firstRel.data();
        const TPairWeights* w = pairWeights.data();
        if (!tx.Shift)
          pairedPass<0>(halves, pairedRow.data(), f, w, (inPlace ? scaleBytes : scaleInter).data(), from, to, drow + a);
        else if (inPlace)
          pairedPass<kOneShift>(halves, pairedRow.data(), f, w, nullptr, from, to, drow + a);
        else
          pairedPass<kOneShift + kInterShift>(halves, pairedRow.data(), f, w, nullptr, from, to, drow + a);
        return;
      }
#endif
      if (inPlace)
        weighColumns(tx, reinterpret_cast<const uint8_t*>(rows[0]), firstRel.data(), pairs.data(), scaleBytes.data(),
                     halves, from, to, simd, drow + a);
      else
        weighColumns(tx, inter.data(), firstRel.data(), pairs.data(), scaleInter.data(), halves, from, to, simd,
                     drow + a);
    };
    if (!Clip) {
      put(x0, x1);
      continue;
    }
    for (const TSpan& s : clipRow) {
      if (s.X1 <= x0) continue;
      if (s.X0 >= x1) break;
      put(std::max<int64_t>(s.X0, x0), std::min<int64_t>(s.X1, x1));
    }
  }
}

}  // namespace

void TCanvas::StretchBlt(int X, int Y, int W, int H, const TBitmap& Source, int XSrc, int YSrc, int WSrc,
                         int HSrc) {
  if (W == 0 || H == 0 || WSrc == 0 || HSrc == 0 || Source.isNull() || !Prepare()) return;
  if (W > 0 && H > 0 && W == WSrc && H == HSrc) {
    BitBlt(X, Y, W, H, Source, XSrc, YSrc);
    return;
  }
  const QImage src = SourceImage(Source);
  TAxis ax = makeAxis(X, W, XSrc, WSrc, src.width());
  TAxis ay = makeAxis(Y, H, YSrc, HSrc, src.height());
  int64_t clipL = 0, clipT = 0, clipR = Width(), clipB = Height();
  if (fClip) {
    TRect cb = fClip->Bounds();
    clipL = std::max<int64_t>(clipL, cb.Left);
    clipT = std::max<int64_t>(clipT, cb.Top);
    clipR = std::min<int64_t>(clipR, cb.Right);
    clipB = std::min<int64_t>(clipB, cb.Bottom);
  }
  int64_t x0, x1, y0, y1;
  visibleRange(ax, clipL, clipR, x0, x1);
  visibleRange(ay, clipT, clipB, y0, y1);
  if (x1 <= x0 || y1 <= y0) return;
  MarkWritten(x0, y0, x1, y1);

  // Only the visible part is worked out: taps for the visible columns and rows, and
  // of each source row only the columns those taps reach.
  TTaps tx = buildTaps(ax, x0, x1, fStretchMode, kColumnSumLimit);
  TTaps ty = buildTaps(ay, y0, y1, fStretchMode, kRowSumLimit);
  const bool simd = tx.MaxSum <= std::max(kColumnSumLimit, kOne) && ty.MaxSum <= std::max(kRowSumLimit, kOne);
  const int32_t colLo = *std::min_element(tx.First.begin(), tx.First.end());
  const int32_t colHi = int32_t(std::min<int64_t>(*std::max_element(tx.First.begin(), tx.First.end()) + tx.K, ax.Hi));
  const int cols = int(colHi - colLo);
  const int K2 = (tx.K + 1) & ~1;
  const int halves = K2 / 2;
  std::vector<int32_t> firstRel(tx.First.size());
  std::vector<uint32_t> pairs(tx.First.size() * size_t(halves), 0);
  std::vector<float> scaleBytes(tx.Scale), scaleInter(tx.Scale);
  for (size_t i = 0; i < firstRel.size(); ++i) {
    firstRel[i] = tx.First[i] - colLo;
    for (int k = 0; k < tx.K; ++k)
      pairs[i * size_t(halves) + size_t(k / 2)] |= uint32_t(uint16_t(tx.Weight[i * size_t(tx.K) + size_t(k)]))
                                                   << (16 * (k & 1));
  }
  for (float& s : scaleInter) s /= float(1 << kInterShift);
  // The vector loops read whole pairs of taps; past the last column the weight is 0,
  // and the weighed row is padded so that those reads stay inside it. A source row
  // weighed straight away is read in place when the pairs stay inside the picture.
  const size_t interSize = size_t(cols + K2 + 2) * 4;
  const int64_t readEnd = int64_t(*std::max_element(tx.First.begin(), tx.First.end())) + K2;
  const bool pairsInsideRow = readEnd <= src.width();
  bool columnsInOrder = tx.K == 1;
  for (size_t i = 1; columnsInOrder && i < firstRel.size(); ++i) columnsInOrder = firstRel[i] == firstRel[i - 1] + 1;
#ifdef LNV_VECTOR_PIXELS_AVX2
  // Up to two pairs of taps a pixel: the wide pass pairs the columns as it goes.
  const bool widePairs = simd && tx.K > 1 && halves <= 2 && CpuHasAvx2();
#else
  const bool widePairs = false;
#endif
#if defined(__SSE2__)
  // Where a row has clearly fewer columns than destination pixels (an enlargement),
  // with up to two pairs of taps a pixel, the columns are paired once a row.
  const int64_t pairCount = readEnd - colLo - 1;
  const bool paired = !widePairs && simd && tx.K > 1 && halves <= 2 && pairCount * 3 <= (x1 - x0) * 2;
  std::vector<TPairWeights> pairWeights(paired ? pairs.size() : 0);
  for (size_t i = 0; i < pairWeights.size(); ++i) std::fill_n(pairWeights[i].W, 4, pairs[i]);
#endif

  // A row weighs its source rows over the columns read, then its columns.
  const int64_t rowWork = (int64_t(ty.K) * cols + int64_t(tx.K) * (x1 - x0)) * Work(pwResample);
  auto plan = std::make_shared<TStretchRows>();
  TStretchRows& p = *plan;
  p.Source = src;
  p.Dest = Pixels();
  p.DestStride = fImage->bytesPerLine();
  p.Clip = fClip;
  p.X0 = x0;
  p.X1 = x1;
  p.Y0 = y0;
  p.Simd = simd;
  p.ColLo = colLo;
  p.Cols = cols;
  p.Halves = halves;
  p.InterSize = interSize;
  p.PairsInsideRow = pairsInsideRow;
  p.ColumnsInOrder = columnsInOrder;
  p.WidePairs = widePairs;
#if defined(__SSE2__)
  p.PairCount = pairCount;
  p.Paired = paired;
  p.PairWeights = std::move(pairWeights);
#endif
  p.FirstRel = std::move(firstRel);
  p.Pairs = std::move(pairs);
  p.ScaleBytes = std::move(scaleBytes);
  p.ScaleInter = std::move(scaleInter);
  p.Tx = std::move(tx);
  p.Ty = std::move(ty);
  DrawRows(int(y0), int(y1), rowWork, [plan](TRowBand band) { plan->Draw(band); });
}

}  // namespace lnv
