#pragma once
// A canonical node inside a child frame, as a text action addresses it: the captured node with its frames
// and the element binding made from it. An action on a main-frame node goes by its binding alone.
#include <expected>
#include <string_view>

#include "browser_provider/accessibility/revisions/browser_ax_canonical_revision_store.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"

namespace browser_provider {

inline constexpr std::string_view kAXFrameTextTargetInvalid = "AX-frame-text-target-invalid";

struct CorvaneZurireviAXFrameTextAction {
  BrowserAXCanonicalRevisionStore::FrameIdentity captured;
  BrowserPageActionElementBinding binding;

  // Refused with "AX-frame-text-target-invalid" unless the frame path runs from the top document to the
  // node's own frame and target and the node carries what an action needs.
  static std::expected<CorvaneZurireviAXFrameTextAction, BrowserProgramFailure> make(
      BrowserAXCanonicalRevisionStore::FrameIdentity captured, const BrowserPageTarget& target,
      std::string_view captureToken, std::string_view identity);
};

}  // namespace browser_provider
