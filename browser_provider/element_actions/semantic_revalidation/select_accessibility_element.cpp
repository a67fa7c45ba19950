#include "browser_provider/element_actions/semantic_revalidation/select_accessibility_element.hpp"

#include "browser_provider/element_actions/semantic_revalidation/fill_revalidation.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Case = Failure::Case;

// The fill member's refusals, which the read and comparison raise themselves, in the select's words; the
// failures of the route and the command pass as they are.
Failure asSelectFailure(const Failure& failure) {
  if (failure.kind() == Case::stalePageReference &&
      failure.payloadAs<std::string>() == "fill-element-semantic-identity-changed") {
    return Failure::stalePageReference("select-element-semantic-identity-changed");
  }
  if (failure.kind() == Case::pageFillFailed) {
    const auto& fill = failure.payloadAs<FillFailurePayload>();
    const auto kind = fill.kind == BrowserPageFillFailureKind::disabled
                          ? BrowserPageSelectFailureKind::disabled
                          : BrowserPageSelectFailureKind::accessibilityObservationInvalid;
    return Failure::pageSelectFailed(kind, fill.evidence, false, false, false);
  }
  return failure;
}

}  // namespace

std::expected<BrowserPageSelectAXElement, Failure> revalidateSelectElementIdentity(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding) {
  auto element = revalidateFillElementIdentity(session, binding);
  if (!element) return std::unexpected(asSelectFailure(element.error()));
  return BrowserPageSelectAXElement{element->accessibilityNodeID, element->role, element->name, element->disabled};
}

}  // namespace browser_provider
