/*
 * Works on rows of four-byte pixels: blending two rows, shading, copying, picking by index and
 * laying one row over another at constant opacity. Each public row function checks its special
 * cases, lets vector helpers take whole blocks from the left, and finishes the rest with narrower
 * or plain code. The helpers return how far they got, and the next stage starts there, so stages
 * must agree bit for bit or a seam would show in the row. ShadeRow and BlendFrame are thin layers
 * over BlendRow. An optional second destination gets the same pixels in the same pass.
 */
#include "transitions/PixelRows.h"

#include "imaging/RowBands.h"
#include "imaging/VectorPixels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
// SSE2 is settled when compiling, whereas the AVX2 helpers are also guarded by CpuHasAvx2 at run
// time. Code under this macro therefore needs no processor test.
#define LNV_PIXEL_SSE2 1
#endif

namespace lnv {

namespace {

// The vector loops take the form A + floor((B - A) * Weight / 1024): with one
// weight a row, 2 (B - A) and 32 Weight both fit 16 bits for 0 < Weight < 1024,
// and the high half of their product is exactly the floor. Compilers leave the
// plain loop nearly scalar, at four times the cost.

#ifdef LNV_PIXEL_SSE2
int BlendSse2(uchar* Dest, uchar* Copy, const uchar* A, const uchar* B, bool BRepeats, int Weight, int Pixels) {
  // Weight must stay below 1024 here: 1024 * 32 is 32768, which wraps to a negative 16-bit value.
  // BlendRow deals with both end weights before calling.
  const __m128i w = _mm_set1_epi16(int16_t(Weight * 32));
  const __m128i zero = _mm_setzero_si128();
  uint32_t pixel = 0;
  // With BRepeats only four bytes of B may be read, so the pixel is loaded once and spread over
  // the register.
  if (BRepeats) std::memcpy(&pixel, B, 4);
  const __m128i repeated = _mm_set1_epi32(int(pixel));
  int x = 0;
  for (; x + 4 <= Pixels; x += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(A + x * 4));
    const __m128i b = BRepeats ? repeated : _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + x * 4));
    const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
    __m128i dlo = _mm_sub_epi16(_mm_unpacklo_epi8(b, zero), alo);
    __m128i dhi = _mm_sub_epi16(_mm_unpackhi_epi8(b, zero), ahi);
    dlo = _mm_add_epi16(dlo, dlo);
    dhi = _mm_add_epi16(dhi, dhi);
    // The high half rounds down for negative differences too, as the plain loop does. For A = 10,
    // B = 7, Weight = 512 the product is -6 * 16384 = -98304, its high half is -2 and the byte
    // becomes 8; the plain form gives 8704 >> 10 = 8.
    const __m128i lo = _mm_add_epi16(alo, _mm_mulhi_epi16(dlo, w));
    const __m128i hi = _mm_add_epi16(ahi, _mm_mulhi_epi16(dhi, w));
    const __m128i bytes = _mm_packus_epi16(lo, hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + x * 4), bytes);
    if (Copy) _mm_storeu_si128(reinterpret_cast<__m128i*>(Copy + x * 4), bytes);
  }
  return x;
}

// One weight a pixel, 0..1024: 4 (B - A) and 16 Weight fit 16 bits, 1024 included,
// and the high half of their product is the same floor.
int BlendByColumnSse2(uchar* Dest, uchar* Copy, const uchar* A, const uchar* B, const uint16_t* Weights, int Pixels) {
  const __m128i zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 4 <= Pixels; x += 4) {
    // Loads just four weights, eight bytes, so the read never passes the end of Weights. The
    // largest, 1024, becomes 16384 and still fits a signed 16-bit lane.
    const __m128i w4 = _mm_slli_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Weights + x)), 4);
    // Two unpacking steps repeat each weight for the four channels of its pixel: w0 w0 w1 w1 and
    // so on, then four times w0 and four times w1 in wlo, with w2 and w3 in whi.
    const __m128i pairs = _mm_unpacklo_epi16(w4, w4);
    const __m128i wlo = _mm_unpacklo_epi32(pairs, pairs), whi = _mm_unpackhi_epi32(pairs, pairs);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(A + x * 4));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + x * 4));
    const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
    const __m128i dlo = _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(b, zero), alo), 2);
    const __m128i dhi = _mm_slli_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(b, zero), ahi), 2);
    const __m128i lo = _mm_add_epi16(alo, _mm_mulhi_epi16(dlo, wlo));
    const __m128i hi = _mm_add_epi16(ahi, _mm_mulhi_epi16(dhi, whi));
    const __m128i bytes = _mm_packus_epi16(lo, hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + x * 4), bytes);
    if (Copy) _mm_storeu_si128(reinterpret_cast<__m128i*>(Copy + x * 4), bytes);
  }
  return x;
}
#endif

#ifdef LNV_VECTOR_PIXELS_AVX2
// The same on twice the width, for the processors that have it.
__attribute__((target("avx2"))) int BlendAvx2(uchar* Dest, uchar* Copy, const uchar* A, const uchar* B, bool BRepeats,
                                              int Weight, int Pixels) {
  const __m256i w = _mm256_set1_epi16(int16_t(Weight * 32));
  const __m256i zero = _mm256_setzero_si256();
  uint32_t pixel = 0;
  if (BRepeats) std::memcpy(&pixel, B, 4);
  const __m256i repeated = _mm256_set1_epi32(int(pixel));
  int x = 0;
  for (; x + 8 <= Pixels; x += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(A + x * 4));
    const __m256i b = BRepeats ? repeated : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + x * 4));
    const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
    __m256i dlo = _mm256_sub_epi16(_mm256_unpacklo_epi8(b, zero), alo);
    __m256i dhi = _mm256_sub_epi16(_mm256_unpackhi_epi8(b, zero), ahi);
    dlo = _mm256_add_epi16(dlo, dlo);
    dhi = _mm256_add_epi16(dhi, dhi);
    const __m256i lo = _mm256_add_epi16(alo, _mm256_mulhi_epi16(dlo, w));
    const __m256i hi = _mm256_add_epi16(ahi, _mm256_mulhi_epi16(dhi, w));
    // Unpacking and packing both work within each 128-bit half, so the pixels come back in their
    // original order without a permute.
    const __m256i bytes = _mm256_packus_epi16(lo, hi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest + x * 4), bytes);
    if (Copy) _mm256_storeu_si256(reinterpret_cast<__m256i*>(Copy + x * 4), bytes);
  }
  return x;
}

// Copies a run of pixels. The library's string-move copy runs several times slower
// here when the two rows lie a few bytes apart modulo 4 KiB, as the shots and the
// frame usually do (one heap block after the other); a plain vector loop does not.
__attribute__((target("avx2"))) size_t CopyAvx2(uchar* Dest, const uchar* Source, size_t Bytes) {
  // Counts bytes, not pixels, unlike the blend helpers; the return value is a byte offset.
  size_t i = 0;
  for (; i + 32 <= Bytes; i += 32)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest + i),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Source + i)));
  return i;
}

__attribute__((target("avx2"))) int GatherAvx2(uint32_t* Dest, const uint32_t* Source, int SourcePixels,
                                               const int32_t* Index, int Pixels) {
  const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
  int i = 0;
  for (; i + 8 <= Pixels; i += 8) {
    const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Index + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest + i),
                        _mm256_or_si256(PickPixels(Source, SourcePixels, index), opaque));
  }
  return i;
}

// The blend of AlphaBlendPixels on sixteen channels at once: with t = s a + d (255 - a)
// + 128, (t + (t >> 8)) >> 8 is the rounded quotient by 255, all within 16 bits.
__attribute__((target("avx2"))) inline __m256i AlphaMix(__m256i s, __m256i d, __m256i a, __m256i ia) {
  const __m256i t =
      _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, ia)), _mm256_set1_epi16(128));
  // The sum t reaches 65153, so the lanes are unsigned and the shifts must be logical. For s =
  // 200, d = 100, a = 128, t is 38428, and (38428 + 150) >> 8 gives 150, the rounded value of
  // 38300 / 255.
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

__attribute__((target("avx2"))) int AlphaBlendAvx2(uint32_t* Frame, uint32_t* Copy, const uint32_t* Source,
                                                   int Pixels, uint8_t Alpha) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i a = _mm256_set1_epi16(int16_t(Alpha)), ia = _mm256_set1_epi16(int16_t(255 - Alpha));
  const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
  int x = 0;
  for (; x + 8 <= Pixels; x += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Source + x));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Frame + x));
    const __m256i lo = AlphaMix(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), a, ia);
    const __m256i hi = AlphaMix(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), a, ia);
    const __m256i out = _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Frame + x), out);
    if (Copy) _mm256_storeu_si256(reinterpret_cast<__m256i*>(Copy + x), out);
  }
  return x;
}
#endif

}  // namespace

void GatherPixels(uint32_t* Dest, const uint32_t* Source, int SourcePixels, const int32_t* Index, int Pixels) {
  int i = 0;
#ifdef LNV_VECTOR_PIXELS_AVX2
  if (CpuHasAvx2()) i = GatherAvx2(Dest, Source, SourcePixels, Index, Pixels);
#else
  (void)SourcePixels;
#endif
  // Takes the pixels left after the blocks of eight, or the whole row without AVX2, and sets the
  // top byte just as the vector path does.
  for (; i < Pixels; ++i) Dest[i] = Source[Index[i]] | 0xFF000000u;
}

void AlphaBlendRow(uint32_t* Frame, uint32_t* Copy, const uint32_t* Source, int Pixels, uint8_t Alpha) {
  int x = 0;
#ifdef LNV_VECTOR_PIXELS_AVX2
  if (CpuHasAvx2()) x = AlphaBlendAvx2(Frame, Copy, Source, Pixels, Alpha);
#endif
  if (x >= Pixels) return;
  AlphaBlendPixels(Frame + x, Source + x, Pixels - x, Alpha);
  // Frame must be blended first, since Copy takes its remaining pixels from the finished result
  // there.
  if (Copy)
    CopyPixels(reinterpret_cast<uchar*>(Copy + x), reinterpret_cast<const uchar*>(Frame + x), size_t(Pixels - x));
}

void CopyPixels(uchar* Dest, const uchar* Source, size_t Pixels) {
  const size_t bytes = Pixels * 4;
  size_t i = 0;
#ifdef LNV_VECTOR_PIXELS_AVX2
  if (CpuHasAvx2()) i = CopyAvx2(Dest, Source, bytes);
#endif
#ifdef LNV_PIXEL_SSE2
  // Continues where the 32-byte blocks stopped. For 15 pixels, 60 bytes, AVX2 moves 32, this loop
  // 16 and memcpy the last 12.
  for (; i + 16 <= bytes; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(Source + i)));
#endif
  if (i < bytes) std::memcpy(Dest + i, Source + i, bytes - i);
}

void BlendRow(uchar* Dest, uchar* Copy, const uchar* A, const uchar* B, bool BRepeats, int Weight, int Pixels) {
  if (Pixels <= 0) return;
  // Weights at or beyond either end need no arithmetic: the result is simply A or B. When Dest is
  // already that row its copy is skipped, but Copy must still be filled.
  if (Weight <= 0 || (Weight >= 1024 && !BRepeats)) {
    const uchar* from = Weight <= 0 ? A : B;
    if (Dest != from) CopyPixels(Dest, from, size_t(Pixels));
    if (Copy) CopyPixels(Copy, from, size_t(Pixels));
    return;
  }
  // Only a repeated pixel gets here, so the row becomes one solid colour.
  if (Weight >= 1024) {
    uint32_t pixel;
    std::memcpy(&pixel, B, 4);
    std::fill_n(reinterpret_cast<uint32_t*>(Dest), Pixels, pixel);
    if (Copy) std::fill_n(reinterpret_cast<uint32_t*>(Copy), Pixels, pixel);
    return;
  }
  int x = 0;
#ifdef LNV_VECTOR_PIXELS_AVX2
  if (CpuHasAvx2()) x = BlendAvx2(Dest, Copy, A, B, BRepeats, Weight, Pixels);
#endif
#ifdef LNV_PIXEL_SSE2
  // The helper counts from the pointers it is given, hence the addition to x. Thirteen pixels
  // split into 8 by AVX2, 4 here and 1 in the plain loop. A repeated B must not advance, as there
  // is only one pixel to read.
  x += BlendSse2(Dest + x * 4, Copy ? Copy + x * 4 : nullptr, A + x * 4, BRepeats ? B : B + x * 4, BRepeats, Weight,
                 Pixels - x);
#endif
  const uint32_t wa = uint32_t(1024 - Weight), wb = uint32_t(Weight);
  for (int i = x * 4; i < Pixels * 4; ++i) {
    // i starts at a multiple of four, so i & 3 selects the matching channel of the single pixel.
    const uint32_t b = BRepeats ? B[i & 3] : B[i];
    Dest[i] = uchar((A[i] * wa + b * wb) >> 10);
    if (Copy) Copy[i] = Dest[i];
  }
}

void BlendRowByColumn(uchar* Dest, uchar* Copy, const uchar* A, const uchar* B, const uint16_t* Weights, int Pixels) {
  if (Pixels <= 0) return;
  int x = 0;
#ifdef LNV_PIXEL_SSE2
  x = BlendByColumnSse2(Dest, Copy, A, B, Weights, Pixels);
#endif
  // Finishes at most three pixels after the vector loop, or does the full row without SSE2.
  for (; x < Pixels; ++x) {
    const uint32_t wb = std::min<uint32_t>(Weights[x], 1024), wa = 1024 - wb;
    for (int c = x * 4; c < x * 4 + 4; ++c) {
      Dest[c] = uchar((A[c] * wa + B[c] * wb) >> 10);
      if (Copy) Copy[c] = Dest[c];
    }
  }
}

// Shading is a blend of the row with one repeated pixel, weighted by what Factor leaves. Factor
// 768 gives weight 256, so a byte of 200 shaded towards 0 becomes 150. At Factor 1024 the weight
// is 0: the row stays untouched, yet Copy still receives it.
void ShadeRow(uchar* Row, uchar* Copy, uint32_t Colour, int Factor, int Pixels) {
  BlendRow(Row, Copy, Row, reinterpret_cast<const uchar*>(&Colour), true, 1024 - Factor, Pixels);
}

bool BlendFrame(const TLines& Frame, TBitmap* Canvas, const TLines& A, const TLines* B, uint32_t BPixel, int Weight,
                int Width, int Height) {
  uchar* canvasBits = Canvas ? Canvas->bits() : nullptr;
  const qsizetype canvasStride = Canvas ? Canvas->bytesPerLine() : 0;
  // Writing the canvas as well doubles the estimated work of a row.
  const int64_t rowWork = Width * (canvasBits ? 2 : 1) * PixelWork(pwBlend, int64_t(Width) * Height);
  ForEachRow(0, Height, rowWork, [&](int y) {
    // Without B the address of BPixel stands in for a row, which is valid only because !B is
    // passed as BRepeats below.
    const uchar* b = B ? (*B)[size_t(y)] : reinterpret_cast<const uchar*>(&BPixel);
    BlendRow(Frame[size_t(y)], canvasBits ? canvasBits + y * canvasStride : nullptr, A[size_t(y)], b, !B, Weight,
             Width);
  });
  // False means the canvas was not written, so the caller still has to bring the frame there
  // itself.
  return canvasBits != nullptr;
}

}  // namespace lnv
