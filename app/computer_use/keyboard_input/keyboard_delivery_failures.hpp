#pragma once
// The keyboard reasons both deliveries (foreground and background) give, and the window facts they
// read, with the keyboard's reasons when they cannot be read.
#include <cstdint>
#include <expected>
#include <optional>

#include "app/computer_use/request_model/computer_keyboard_failure.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

ComputerKeyboardRoutingFailure keyboardCancelled(bool outcomeUnknown);
ComputerKeyboardRoutingFailure wrappedKeyboardFailure(ComputerKeyboardRoutingFailure::Case kind,
                                                      ComputerKeyboardRoutingFailure primary,
                                                      std::optional<ComputerKeyboardRoutingFailure> cleanup = std::nullopt,
                                                      std::int64_t events = 0);
ComputerKeyboardRoutingFailure keyboardBackgroundRouting(ComputerScrollWindowRoutingFailure routing);

// The owner process of a window as the window list gives it.
std::expected<std::int32_t, ComputerKeyboardRoutingFailure> keyboardWindowOwner(platform::WindowListQueries& windows,
                                                                                std::uint32_t windowID);
// The window's frame in global top-left coordinates.
std::expected<platform::DesktopRect, ComputerKeyboardRoutingFailure> keyboardWindowFrame(platform::WindowListQueries& windows,
                                                                                         std::uint32_t windowID);

}  // namespace wayfern
