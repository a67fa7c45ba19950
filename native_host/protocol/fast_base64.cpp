#include "native_host/protocol/fast_base64.hpp"

#include <immintrin.h>

#include <array>
#include <cstdint>

namespace native_host {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12 bits, so three bytes take two look-ups.
constexpr std::array<std::array<char, 2>, 4096> pairTable() {
  std::array<std::array<char, 2>, 4096> table{};
  for (std::size_t bits = 0; bits < 4096; ++bits) table[bits] = {kAlphabet[bits >> 6], kAlphabet[bits & 0x3F]};
  return table;
}

constexpr auto kPairs = pairTable();

constexpr std::uint32_t kInvalid = 0xFFFFFFFF;

constexpr std::array<std::uint32_t, 256> sextetTable() {
  std::array<std::uint32_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  for (std::uint32_t index = 0; index < 64; ++index) table[static_cast<unsigned char>(kAlphabet[index])] = index;
  return table;
}

constexpr auto kSextets = sextetTable();

// 24 bytes into 32 characters a round, on processors that have AVX2: the bytes of each group of three
// spread to four sextets by shuffles and multiplies, then each sextet moved to its character by the range
// it falls in. Returns the bytes it took, a multiple of 24; it reads 4 bytes past the last it takes.
__attribute__((target("avx2"))) std::size_t encodeWideGroups(const unsigned char* in, std::size_t size, char* out) {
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

const bool kHasAVX2 = __builtin_cpu_supports("avx2");

}  // namespace

void appendBase64(std::string& to, std::string_view bytes) {
  const std::size_t start = to.size();
  const std::size_t whole = bytes.size() / 3;
  const std::size_t total = start + base64EncodedSize(bytes.size());
  // The returned length is the one asked for: the second argument may be the room, which is more.
  to.resize_and_overwrite(total, [&](char* out, std::size_t) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* write = out + start;
    std::size_t group = 0;
    if (kHasAVX2) {
      const std::size_t taken = encodeWideGroups(in, bytes.size(), write);
      group = taken / 3;
      in += taken;
      write += taken / 3 * 4;
    }
    for (; group < whole; ++group, in += 3, write += 4) {
      const std::uint32_t bits = static_cast<std::uint32_t>(in[0]) << 16 | static_cast<std::uint32_t>(in[1]) << 8 | in[2];
      const auto& high = kPairs[bits >> 12];
      const auto& low = kPairs[bits & 0xFFF];
      write[0] = high[0];
      write[1] = high[1];
      write[2] = low[0];
      write[3] = low[1];
    }
    const std::size_t rest = bytes.size() - whole * 3;
    if (rest > 0) {
      const std::uint32_t bits = static_cast<std::uint32_t>(in[0]) << 16 | (rest == 2 ? static_cast<std::uint32_t>(in[1]) << 8 : 0u);
      write[0] = kAlphabet[bits >> 18];
      write[1] = kAlphabet[(bits >> 12) & 0x3F];
      write[2] = rest == 2 ? kAlphabet[(bits >> 6) & 0x3F] : '=';
      write[3] = '=';
    }
    return total;
  });
}

bool decodeCanonicalBase64(std::string_view text, std::string& into) {
  into.clear();
  if (text.size() % 4 != 0) return false;
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  const std::size_t groups = text.size() / 4;
  const std::size_t bytes = groups * 3 - padding;
  bool valid = true;
  into.resize_and_overwrite(bytes, [&](char* out, std::size_t) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t whole = padding == 0 ? groups : groups - 1;
    std::uint32_t invalid = 0;
    for (std::size_t group = 0; group < whole; ++group, in += 4, out += 3) {
      const std::uint32_t a = kSextets[in[0]], b = kSextets[in[1]], c = kSextets[in[2]], d = kSextets[in[3]];
      invalid |= (a | b | c | d) & 0xFFFFFFC0;
      const std::uint32_t bits = a << 18 | b << 12 | c << 6 | d;
      out[0] = static_cast<char>(bits >> 16);
      out[1] = static_cast<char>(bits >> 8);
      out[2] = static_cast<char>(bits);
    }
    if (padding > 0) {
      const std::uint32_t a = kSextets[in[0]], b = kSextets[in[1]];
      const std::uint32_t c = padding == 1 ? kSextets[in[2]] : 0;
      invalid |= (a | b | c) & 0xFFFFFFC0;
      // The bits past the last byte are zero in the one canonical text.
      invalid |= padding == 2 ? (b & 0x0F) : (c & 0x03);
      const std::uint32_t bits = a << 18 | b << 12 | c << 6;
      out[0] = static_cast<char>(bits >> 16);
      if (padding == 1) out[1] = static_cast<char>(bits >> 8);
    }
    valid = invalid == 0;
    return bytes;
  });
  if (!valid) into.clear();
  return valid;
}

}  // namespace native_host
