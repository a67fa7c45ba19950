#pragma once
// The window server's front-to-back list of on-screen windows, validated record by record into the
// candidates of one snapshot. Fields are read in the order windowID, ownerProcessID, bounds, alpha,
// layer, isOnScreen; the first failure ends the whole list.
#include <expected>
#include <optional>

#include "app/windows/observation_model/on_screen_window_order.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "platform/desktop/record_value.hpp"

namespace wayfern {

// `list` as the window server answered it: nullopt when it gave no list (`queryUnavailable`). The
// records keep their order; an empty list is a snapshot without candidates.
std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure> decodeOnScreenWindowList(
    const std::optional<platform::WindowRecordList>& list, WindowEvidence evidence);

}  // namespace wayfern
