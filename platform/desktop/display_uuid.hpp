#pragma once
// The UUID text by which the window server names a display, and back. Our backends have display
// numbers only, so the UUID is made from the number: a fixed prefix, then the number.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::string displayUUIDText(std::uint32_t displayID);
// The display number inside a text made by displayUUIDText; nullopt for any other text, a UUID of
// another shape included.
std::optional<std::uint32_t> displayIDInUUIDText(std::string_view text);

}  // namespace platform
