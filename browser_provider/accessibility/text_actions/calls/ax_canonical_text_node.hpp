#pragma once
// The node of the scope's committed canonical capture that a canonical text call names, as the text action
// addresses it: its frame text action, handed on only when the node lies in a child frame.
#include <expected>
#include <optional>
#include <string_view>

#include "browser_provider/accessibility/text_actions/procedure/ax_frame_text_action.hpp"

namespace browser_provider {

struct AXCanonicalTextNode {
  CorvaneZurireviAXFrameTextAction action;

  const BrowserPageActionElementBinding& binding() const { return action.binding; }
  // The frame text action for a node below the top document; none for a top-document node.
  std::optional<CorvaneZurireviAXFrameTextAction> frameAction() const;
};

std::expected<AXCanonicalTextNode, BrowserProgramFailure> canonicalTextNode(
    const BrowserAXCanonicalRevisionStore& store, const BrowserAXScope& scope, std::string_view token,
    std::string_view identity);

// The value-eligibility facts of the active node, read from its captured role, tag, Chrome role and
// properties.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> canonicalValueEligibilityFacts(
    const BrowserAXCanonicalRevisionStore& store, const BrowserAXScope& scope, std::string_view token,
    std::string_view identity);

}  // namespace browser_provider
