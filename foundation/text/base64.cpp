#include "foundation/text/base64.hpp"

#include <array>

// Decoding is canonical: besides the alphabet and the padding, the unused low bits of the last
// character must be zero. Every accepted text is then the one encoding of its bytes, so two texts
// that differ never decode to the same bytes (digests and signatures over the text stay meaningful).

namespace foundation {
namespace {

constexpr std::string_view kStandardAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kURLAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::uint8_t kNotInAlphabet = 0xFF;
using DecodeTable = std::array<std::uint8_t, 256>;

constexpr DecodeTable decodeTableFor(std::string_view alphabet) {
  DecodeTable table{};
  table.fill(kNotInAlphabet);
  for (std::size_t value = 0; value < alphabet.size(); ++value) {
    table[static_cast<unsigned char>(alphabet[value])] = static_cast<std::uint8_t>(value);
  }
  return table;
}

constexpr DecodeTable kStandardDecode = decodeTableFor(kStandardAlphabet);
constexpr DecodeTable kURLDecode = decodeTableFor(kURLAlphabet);

std::string encode(std::string_view bytes, std::string_view alphabet, bool padded) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t index = 0;
  for (; index + 3 <= bytes.size(); index += 3) {
    const std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index])) << 16 |
                                static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index + 1])) << 8 |
                                static_cast<unsigned char>(bytes[index + 2]);
    out += alphabet[group >> 18 & 0x3F];
    out += alphabet[group >> 12 & 0x3F];
    out += alphabet[group >> 6 & 0x3F];
    out += alphabet[group & 0x3F];
  }
  const std::size_t remaining = bytes.size() - index;
  if (remaining == 0) return out;
  std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index])) << 16;
  if (remaining == 2) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index + 1])) << 8;
  out += alphabet[group >> 18 & 0x3F];
  out += alphabet[group >> 12 & 0x3F];
  if (remaining == 2) out += alphabet[group >> 6 & 0x3F];
  if (padded) out.append(3 - remaining, '=');
  return out;
}

// Decodes characters of the alphabet only (padding already removed by the caller).
std::optional<std::string> decodeUnpadded(std::string_view text, const DecodeTable& table) {
  // A final group of one character carries only 6 bits: no byte can end there.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t accumulator = 0;
  int bitCount = 0;
  for (const char character : text) {
    const std::uint8_t value = table[static_cast<unsigned char>(character)];
    if (value == kNotInAlphabet) return std::nullopt;
    accumulator = (accumulator << 6 | value) & 0xFFFFFF;
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      out += static_cast<char>(accumulator >> bitCount & 0xFF);
    }
  }
  const std::uint32_t leftoverBits = accumulator & ((1u << bitCount) - 1);
  if (leftoverBits != 0) return std::nullopt;
  return out;
}

// Splits a padded text into its characters without the padding; nothing when the padding is wrong.
std::optional<std::string_view> withoutPadding(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  // Any further '=' (three of them, or one before the end) is then outside the alphabet.
  return text.substr(0, text.size() - padding);
}

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
  return encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), kStandardAlphabet,
                true);
}

std::string base64Encode(std::string_view bytes) { return encode(bytes, kStandardAlphabet, true); }

std::optional<std::string> base64Decode(std::string_view text) {
  const auto characters = withoutPadding(text);
  if (!characters) return std::nullopt;
  return decodeUnpadded(*characters, kStandardDecode);
}

std::string base64URLEncode(std::string_view bytes) { return encode(bytes, kURLAlphabet, false); }

std::optional<std::string> base64URLDecode(std::string_view text) {
  if (text.find('=') == std::string_view::npos) return decodeUnpadded(text, kURLDecode);
  const auto characters = withoutPadding(text);
  if (!characters) return std::nullopt;
  return decodeUnpadded(*characters, kURLDecode);
}

}  // namespace foundation
