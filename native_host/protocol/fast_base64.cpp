#include "native_host/protocol/fast_base64.hpp"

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

}  // namespace

void appendBase64(std::string& to, std::string_view bytes) {
  const std::size_t start = to.size();
  const std::size_t whole = bytes.size() / 3;
  to.resize_and_overwrite(start + base64EncodedSize(bytes.size()), [&](char* out, std::size_t size) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* write = out + start;
    for (std::size_t group = 0; group < whole; ++group, in += 3, write += 4) {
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
    return size;
  });
}

}  // namespace native_host
