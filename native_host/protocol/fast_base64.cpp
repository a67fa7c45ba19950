#include "native_host/protocol/fast_base64.hpp"

#include <array>
#include <cstdint>

#include "native_host/protocol/wide_vectors.hpp"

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
    if (hasWideVectors()) {
      const std::size_t taken = encodeBase64Groups(in, bytes.size(), write);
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
