#pragma once
// The processor check and the pixel pick shared by the canvas's samplers and the
// effects' row loops.
#include <cstdint>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define LNV_VECTOR_PIXELS_AVX2 1

namespace lnv {

inline bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// The eight pixels Source[Index[k]] of a row of Total pixels. Neighbouring pixels of
// a scaled row come from within sixteen pixels of each other unless it is reduced to
// less than half: those are two loads and two permutations, far cheaper than a
// gather.
__attribute__((target("avx2"))) inline __m256i PickPixels(const uint32_t* Source, int64_t Total, __m256i Index) {
  const int32_t base = _mm_cvtsi128_si32(_mm256_castsi256_si128(Index));
  const __m256i offsets = _mm256_sub_epi32(Index, _mm256_set1_epi32(base));
  if (int64_t(base) + 16 <= Total && _mm256_testz_si256(offsets, _mm256_set1_epi32(~15))) {
    const __m256i low = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Source + base)), offsets);
    const __m256i high = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Source + base + 8)), offsets);
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high),
                                                _mm256_castsi256_ps(_mm256_slli_epi32(offsets, 28))));
  }
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(Source), Index, 4);
}

// The eight pixels at (Columns[k], Rows[k]) of a picture Stride pixels a row and
// Width wide: picked from one row as above when all eight share it, else gathered.
// Every offset Rows[k] * Stride + Columns[k] fits 31 bits.
__attribute__((target("avx2"))) inline __m256i PickPixelsOfRows(const uint32_t* Source, int32_t Stride, int32_t Width,
                                                                 __m256i Rows, __m256i Columns) {
  const int32_t row0 = _mm_cvtsi128_si32(_mm256_castsi256_si128(Rows));
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(Rows, _mm256_set1_epi32(row0))) == -1)
    return PickPixels(Source + int64_t(row0) * Stride, Width, Columns);
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(Source),
                                _mm256_add_epi32(_mm256_mullo_epi32(Rows, _mm256_set1_epi32(Stride)), Columns), 4);
}

}  // namespace lnv
#endif
