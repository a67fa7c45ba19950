#pragma once
// 128-bit UUIDs: random (version 4), written as canonical 36-character text.
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class Uuid {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  constexpr Uuid() = default;  // the nil UUID
  constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

  // A fresh random version-4 UUID from the kernel's random source.
  static Uuid random();
  // Canonical 8-4-4-4-12 text in either case; anything else gives nothing.
  static std::optional<Uuid> parse(std::string_view text);

  // Canonical upper-case form, the default text of a UUID.
  std::string text() const;
  std::string lowercaseText() const;
  // True for the canonical text of a UUID written in lower case, exactly as lowercaseText() writes it.
  static bool isLowercaseText(std::string_view text);

  const Bytes& bytes() const { return bytes_; }
  friend constexpr bool operator==(const Uuid&, const Uuid&) = default;
  friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  Bytes bytes_{};
};

}  // namespace foundation

template <>
struct std::hash<foundation::Uuid> {
  std::size_t operator()(const foundation::Uuid& uuid) const noexcept;
};
