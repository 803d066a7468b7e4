#include "workbook/part_crc.h"

#include <zlib.h>

#include <cstddef>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ARI2XLS_PART_CRC_FOLDS 1
#include <immintrin.h>
#endif

namespace ari2xls {
namespace {

uint32_t zlibCrc(uint32_t crc, const unsigned char* bytes, std::size_t size) {
  return static_cast<uint32_t>(crc32_z(crc, bytes, size));
}

#ifdef ARI2XLS_PART_CRC_FOLDS

/// The folds need at least four blocks of 16 bytes.
constexpr std::size_t kShortestFolded = 64;

/// Whether the processor has the carry-less multiply and SSE 4.1, asked once.
bool processorFolds() {
  static const bool folds = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  }();
  return folds;
}

// The functions that fold are made for processors with the carry-less multiply and SSE 4.1,
// whatever the build's own choice of instructions; only a processor that has them runs them.
#define ARI2XLS_FOLDING __attribute__((target("pclmul,sse4.1")))

ARI2XLS_FOLDING inline __m128i load16(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

/// `x` folded 128 bits further on with the constants `k` (the low and the high 64 bits of `x`
/// multiplied each by its own) onto the block `next`.
ARI2XLS_FOLDING inline __m128i foldOnto(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), next),
                       _mm_clmulepi64_si128(x, k, 0x00));
}

/// The CRC register (the CRC-32 inverted) after `size` bytes, a multiple of 16 and at least 64,
/// from `bytes` on, starting from `crc`. The bytes are folded four blocks of 16 at a time into
/// four 128-bit remainders, each multiplied by x to the power of the distance it moves modulo the
/// CRC's polynomial (the constants, bit-reflected as the CRC is); the four are folded into one,
/// that one to 64 bits, and a Barrett reduction takes it to the CRC's 32.
ARI2XLS_FOLDING uint32_t foldedRegister(const unsigned char* bytes, std::size_t size,
                                        uint32_t crc) {
  alignas(16) static const uint64_t kFourBlocks[2] = {0x0154442bd4, 0x01c6e41596};
  alignas(16) static const uint64_t kOneBlock[2] = {0x01751997d0, 0x00ccaa009e};
  alignas(16) static const uint64_t kTo64Bits[2] = {0x0163cd6124, 0};
  alignas(16) static const uint64_t kBarrett[2] = {0x01db710641, 0x01f7011641};
  __m128i x1 = _mm_xor_si128(load16(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load16(bytes + 16);
  __m128i x3 = load16(bytes + 32);
  __m128i x4 = load16(bytes + 48);
  bytes += 64;
  size -= 64;
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFourBlocks));
  for (; size >= 64; bytes += 64, size -= 64) {
    x1 = foldOnto(x1, k, load16(bytes));
    x2 = foldOnto(x2, k, load16(bytes + 16));
    x3 = foldOnto(x3, k, load16(bytes + 32));
    x4 = foldOnto(x4, k, load16(bytes + 48));
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kOneBlock));
  x1 = foldOnto(foldOnto(foldOnto(x1, k, x2), k, x3), k, x4);
  for (; size >= 16; bytes += 16, size -= 16) x1 = foldOnto(x1, k, load16(bytes));

  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kTo64Bits));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k, 0x00), _mm_srli_si128(x, 4));
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
  const __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k, 0x10), low32);
  x = _mm_xor_si128(x, _mm_clmulepi64_si128(t, k, 0x00));
  return static_cast<uint32_t>(_mm_extract_epi32(x, 1));
}

#undef ARI2XLS_FOLDING

#endif

}  // namespace

uint32_t partCrc(uint32_t crc, std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t size = text.size();
#ifdef ARI2XLS_PART_CRC_FOLDS
  if (size >= kShortestFolded && processorFolds()) {
    const std::size_t folded = size & ~std::size_t{15};
    crc = ~foldedRegister(bytes, folded, ~crc);
    bytes += folded;
    size -= folded;
  }
#endif
  return zlibCrc(crc, bytes, size);
}

}  // namespace ari2xls
