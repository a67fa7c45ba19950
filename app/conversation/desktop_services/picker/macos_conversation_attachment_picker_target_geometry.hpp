#pragma once
// Where a picker opened for a companion goes: the target window's geometry as the window server
// reports it, checked, turned into the bottom-left desktop space and tied to the display that shows
// most of it; and the picker's frame centred over the target inside that display's visible frame.
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "app/conversation/attachment_values/conversation_attachment_values.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct MacOSConversationAttachmentPickerTargetPresentation {
  std::uint32_t windowID = 0;
  GeometryRect frame;               // bottom-left space: origin at the main display's bottom-left corner, y up
  GeometryRect visibleScreenFrame;  // of the display that shows the largest part of the target
  friend bool operator==(const MacOSConversationAttachmentPickerTargetPresentation&,
                         const MacOSConversationAttachmentPickerTargetPresentation&) = default;
};

FOUNDATION_NAMED_ENUM(MacOSConversationAttachmentPickerTargetGeometryFailure,
  queryUnavailable,
  resultInvalid,
  targetMissing,
  identityMismatch,
  targetNotVisible,
  targetLayerInvalid,
  boundsInvalid,
  displayTopologyInvalid,
  targetOutsideDisplays
);

// One display: its number, its frame and its visible frame in the bottom-left space.
struct ConversationPickerScreen {
  std::uint32_t number = 0;
  GeometryRect frame;
  GeometryRect visibleFrame;
};

// The window server's answer for the one target window: a list of window-information objects with
// "number", "ownerPID", "layer", "onscreen" and "bounds" ({"X", "Y", "Width", "Height"}, top-left
// space); none when the server answered nothing. Checked in the order the failures are listed, except
// that the layer is checked before the on-screen flag.
std::expected<MacOSConversationAttachmentPickerTargetPresentation, MacOSConversationAttachmentPickerTargetGeometryFailure>
targetPresentationFromWindowInformation(const std::optional<foundation::Json>& answer,
                                        ConversationAttachmentPickerTargetWindow target,
                                        const std::vector<ConversationPickerScreen>& screens, std::uint32_t mainDisplayID);

// The index of the one screen that shows the largest part of `frame`; none when no screen shows any of
// it or two show equally much.
std::optional<std::size_t> dominantScreen(const GeometryRect& frame, const std::vector<ConversationPickerScreen>& screens);

// A panel of `width` x `height` centred over the target, pushed inside the visible frame; a panel
// larger than the visible frame starts at its minimum edge.
GeometryRect centeredPanelFrame(const MacOSConversationAttachmentPickerTargetPresentation& presentation, double width,
                                double height);

}  // namespace wayfern
