#include "native_host/protocol/wide_vectors.hpp"

#include <immintrin.h>

namespace native_host {

bool hasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

__attribute__((target("avx2"))) std::size_t plainStringBytes(const char* data, std::size_t size) {
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  // Compared as signed bytes, those of 0x80 and above are below it too.
  const __m256i space = _mm256_set1_epi8(0x20);
  std::size_t plain = 0;
  for (; size - plain >= 32; plain += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + plain));
    const __m256i care = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, quote), _mm256_cmpeq_epi8(bytes, backslash)),
                                         _mm256_cmpgt_epi8(space, bytes));
    if (!_mm256_testz_si256(care, care)) break;
  }
  return plain;
}

// The bytes of each group of three spread to four sextets by shuffles and multiplies, then each sextet
// moved to its character by the range it falls in.
__attribute__((target("avx2"))) std::size_t encodeBase64Groups(const unsigned char* in, std::size_t size, char* out) {
  // Within each 128-bit lane, the three bytes of a group as b a c b, so each 16-bit half holds two sextets.
  const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                          1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  // What to add to a sextet: 'A' for 0-25, 'a' - 26 for 26-51, '0' - 52 for 52-61, then '+' - 62 and '/' - 63.
  const __m256i offsets = _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0,  //
                                           65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
  std::size_t taken = 0;
  for (; size - taken >= 28; taken += 24, out += 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + taken));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + taken + 12));
    const __m256i bytes = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), spread);
    const __m256i first = _mm256_mulhi_epu16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x0fc0fc00)),
                                             _mm256_set1_epi32(0x04000040));
    const __m256i second = _mm256_mullo_epi16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x003f03f0)),
                                              _mm256_set1_epi32(0x01000010));
    const __m256i sextets = _mm256_or_si256(first, second);
    const __m256i range = _mm256_sub_epi8(_mm256_subs_epu8(sextets, _mm256_set1_epi8(51)),
                                          _mm256_cmpgt_epi8(sextets, _mm256_set1_epi8(25)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_add_epi8(sextets, _mm256_shuffle_epi8(offsets, range)));
  }
  return taken;
}

}  // namespace native_host
