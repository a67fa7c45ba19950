#include "platform/desktop/display_uuid.hpp"

#include <algorithm>

#include "foundation/text/uuid.hpp"

namespace platform {
namespace {

// Twelve bytes that make these UUIDs ours; the last four hold the display number, high byte first.
constexpr std::array<std::uint8_t, 12> kDisplayUUIDPrefix{0x5c, 0x1d, 0x0d, 0x15, 0x97, 0x1a,
                                                          0x4e, 0x0b, 0x8d, 0x15, 0x00, 0x00};

}  // namespace

std::string displayUUIDText(std::uint32_t displayID) {
  foundation::Uuid::Bytes bytes{};
  std::copy(kDisplayUUIDPrefix.begin(), kDisplayUUIDPrefix.end(), bytes.begin());
  for (int index = 0; index < 4; ++index) {
    bytes[12 + index] = static_cast<std::uint8_t>(displayID >> (24 - 8 * index));
  }
  return foundation::Uuid(bytes).text();
}

std::optional<std::uint32_t> displayIDInUUIDText(std::string_view text) {
  const auto uuid = foundation::Uuid::parse(text);
  if (!uuid || !std::equal(kDisplayUUIDPrefix.begin(), kDisplayUUIDPrefix.end(), uuid->bytes().begin())) {
    return std::nullopt;
  }
  std::uint32_t displayID = 0;
  for (int index = 0; index < 4; ++index) displayID = (displayID << 8) | uuid->bytes()[12 + index];
  return displayID;
}

}  // namespace platform
