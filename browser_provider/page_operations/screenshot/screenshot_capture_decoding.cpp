#include "browser_provider/page_operations/screenshot/screenshot_capture_decoding.hpp"

#include <array>
#include <optional>
#include <string>


namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

std::unexpected<Failure> invalid(std::string evidence) {
  return std::unexpected(Failure::pageScreenshotInvalid(std::move(evidence)));
}

constexpr std::array<bool, 256> alphabetTable() {
  std::array<bool, 256> table{};
  for (char c = 'A'; c <= 'Z'; ++c) table[static_cast<unsigned char>(c)] = true;
  for (char c = 'a'; c <= 'z'; ++c) table[static_cast<unsigned char>(c)] = true;
  for (char c = '0'; c <= '9'; ++c) table[static_cast<unsigned char>(c)] = true;
  table['+'] = true;
  table['/'] = true;
  return table;
}
constexpr std::array<bool, 256> kAlphabet = alphabetTable();

constexpr std::array<std::uint8_t, 256> symbolValues() {
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::array<std::uint8_t, 256> values{};
  for (std::size_t value = 0; value < alphabet.size(); ++value) {
    values[static_cast<unsigned char>(alphabet[value])] = static_cast<std::uint8_t>(value);
  }
  return values;
}
constexpr std::array<std::uint8_t, 256> kSymbolValue = symbolValues();

// The bytes of a text whose shape was checked (alphabet, padding, length), written straight into the
// image's buffer four symbols at a time; none when the last symbol carries bits past the last byte, which
// re-encoding the bytes would not give back.
std::optional<std::vector<std::uint8_t>> decodeCheckedBase64(std::string_view text, std::uint64_t length) {
  const auto* symbols = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  const std::size_t fullGroups = text.size() / 4 - (padding != 0 ? 1 : 0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  const auto value = [&](std::size_t index) { return static_cast<std::uint32_t>(kSymbolValue[symbols[index]]); };
  for (std::size_t group = 0; group < fullGroups; ++group) {
    const std::size_t at = group * 4;
    const std::uint32_t bits = value(at) << 18 | value(at + 1) << 12 | value(at + 2) << 6 | value(at + 3);
    bytes[group * 3] = static_cast<std::uint8_t>(bits >> 16);
    bytes[group * 3 + 1] = static_cast<std::uint8_t>(bits >> 8);
    bytes[group * 3 + 2] = static_cast<std::uint8_t>(bits);
  }
  if (padding == 0) return bytes;
  const std::size_t at = fullGroups * 4;
  const std::size_t out = fullGroups * 3;
  const std::uint32_t bits = value(at) << 18 | value(at + 1) << 12 | (padding == 1 ? value(at + 2) << 6 : 0);
  const std::uint32_t unused = padding == 1 ? bits & 0xFF : bits & 0xFFFF;
  if (unused != 0) return std::nullopt;
  bytes[out] = static_cast<std::uint8_t>(bits >> 16);
  if (padding == 1) bytes[out + 1] = static_cast<std::uint8_t>(bits >> 8);
  return bytes;
}

constexpr std::array<std::uint8_t, 8> kPNGSignature{137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::size_t kPNGHeaderBytes = 33;  // the signature and a whole IHDR chunk

}  // namespace

std::expected<std::uint64_t, Failure> checkCanonicalBase64Shape(std::string_view text) {
  const std::size_t n = text.size();
  if (n == 0 || n % 4 != 0) return invalid("capture-data-base64-shape-invalid");
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  // One pass without an early exit: megabytes of text are checked at memory speed.
  bool outside = false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t index = 0; index < n - padding; ++index) outside |= !kAlphabet[bytes[index]];
  if (outside) return invalid("capture-data-base64-alphabet-invalid");
  return static_cast<std::uint64_t>(n / 4 * 3 - padding);
}

std::optional<std::uint32_t> readBigEndianUInt32(std::span<const std::uint8_t> bytes, std::int64_t offset) {
  if (offset < 0 || static_cast<std::uint64_t>(offset) > bytes.size() ||
      bytes.size() - static_cast<std::size_t>(offset) < 4) {
    return std::nullopt;
  }
  const auto at = static_cast<std::size_t>(offset);
  return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
}

std::expected<BrowserPagePNGDimensions, Failure> readPNGDimensions(std::span<const std::uint8_t> bytes) {
  const auto headerInvalid = [] { return invalid("capture-data-png-header-invalid"); };
  if (bytes.size() < kPNGHeaderBytes) return headerInvalid();
  if (!std::equal(kPNGSignature.begin(), kPNGSignature.end(), bytes.begin())) return headerInvalid();
  if (readBigEndianUInt32(bytes, 8) != 13u) return headerInvalid();
  if (std::string_view(reinterpret_cast<const char*>(bytes.data()) + 12, 4) != "IHDR") return headerInvalid();
  const auto width = readBigEndianUInt32(bytes, 16);
  const auto height = readBigEndianUInt32(bytes, 20);
  if (!width || !height || *width == 0 || *height == 0) return headerInvalid();
  return BrowserPagePNGDimensions{*width, *height};
}

std::expected<BrowserPageScreenshot, Failure> decodeScreenshotCapture(const BrowserProgramJSONValue& response) {
  const auto* members = response.ifObject();
  const auto* data = members != nullptr && members->size() == 1 ? findString(*members, "data") : nullptr;
  if (data == nullptr) return invalid("capture-result-invalid");
  auto expected = checkCanonicalBase64Shape(*data);
  if (!expected) return std::unexpected(std::move(expected.error()));
  if (*expected > kScreenshotCaptureBytesMaximum) {
    return std::unexpected(Failure::screenshotLimitExceeded(*expected, kScreenshotCaptureBytesMaximum));
  }
  auto bytes = decodeCheckedBase64(*data, *expected);
  if (!bytes) return invalid("capture-data-not-canonical-base64");
  auto dimensions = readPNGDimensions(*bytes);
  if (!dimensions) return std::unexpected(std::move(dimensions.error()));
  return BrowserPageScreenshot{std::move(*bytes), dimensions->width, dimensions->height};
}

}  // namespace browser_provider
