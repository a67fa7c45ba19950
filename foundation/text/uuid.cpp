#include "foundation/text/uuid.hpp"

#include <sys/random.h>

#include <cerrno>

#include "foundation/contract/contract_violation.hpp"
#include "foundation/text/hex_digit.hpp"

namespace foundation {

namespace {

constexpr bool isHyphenPosition(std::size_t index) { return index == 8 || index == 13 || index == 18 || index == 23; }

std::string format(const Uuid::Bytes& bytes, const char* digits) {
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace

Uuid Uuid::random() {
  Bytes bytes;
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // The kernel's random source cannot fail after boot; continuing would give weak ids.
      contractViolation("the kernel's random source failed");
    }
    filled += static_cast<std::size_t>(got);
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  Bytes bytes{};
  std::size_t byteIndex = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (isHyphenPosition(i)) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    const int high = text::hexDigitValue(text[i]);
    const int low = text::hexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[byteIndex++] = static_cast<std::uint8_t>((high << 4) | low);
    i += 2;
  }
  return Uuid(bytes);
}

std::string Uuid::text() const { return format(bytes_, "0123456789ABCDEF"); }

std::string Uuid::lowercaseText() const { return format(bytes_, "0123456789abcdef"); }

bool Uuid::isLowercaseText(std::string_view text) {
  const auto uuid = parse(text);
  return uuid && uuid->lowercaseText() == text;
}

}  // namespace foundation

std::size_t std::hash<foundation::Uuid>::operator()(const foundation::Uuid& uuid) const noexcept {
  std::size_t value = 0;
  for (auto byte : uuid.bytes()) value = value * 131 + byte;
  return value;
}
