#include <string>

#include "browser_provider/accessibility/text_actions/calls/ax_internal_element_click.hpp"
#include "browser_provider/accessibility/text_actions/calls/ax_text_call_arguments.hpp"
#include "browser_provider/accessibility/text_actions/calls/ax_text_calls.hpp"
#include "browser_provider/accessibility/value_eligibility/ax_value_eligibility.hpp"
#include "browser_provider/locator/click_sequence/element_click_result.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonObject;

struct SecondaryActionArguments {
  const Json* targetValue = nullptr;
  BrowserPageTarget target;
  std::string action;
};

std::expected<SecondaryActionArguments, Failure> decodeCommon(const JsonObject* object, bool canonical) {
  const auto invalid = [canonical] {
    return std::unexpected(Failure::workerProtocolViolation(
        canonical ? "canonical AX secondary action arguments invalid" : "AX secondary action arguments invalid"));
  };
  if (object == nullptr) return invalid();
  const std::string* action = foundation::findString(*object, "action");
  if (action == nullptr) return invalid();
  if (canonical && (foundation::findString(*object, "captureToken") == nullptr ||
                    foundation::findString(*object, "identity") == nullptr)) {
    return invalid();
  }
  if (!canonical && !textCallIndex(foundation::findMember(*object, "index"))) return invalid();
  const Json* targetValue = foundation::findMember(*object, "target");
  auto target =
      decodePageTarget(*targetValue, canonical ? "page.axCanonicalSecondaryAction" : "page.axSecondaryAction");
  if (!target) return std::unexpected(std::move(target.error()));
  return SecondaryActionArguments{targetValue, std::move(*target), *action};
}

// "Collapse" for a node captured expanded, "Expand" for one captured collapsed; none without the state.
std::optional<std::string_view> availableAction(const BrowserAXCanonicalNode& node) {
  const auto expanded = node.properties.find("expanded");
  if (expanded == node.properties.end() || expanded->second.value.ifBool() == nullptr) return std::nullopt;
  return *expanded->second.value.ifBool() ? kAXCollapseAction : kAXExpandAction;
}

}  // namespace

AXTextCallResult axCanonicalSecondaryAction(const AccessibilityServices& services, const AXTextCall& call) {
  const JsonObject* object = textCallObject(call.arguments, {"target", "captureToken", "identity", "action"});
  auto decoded = decodeCommon(object, true);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  const std::string& token = *foundation::findString(*object, "captureToken");
  const std::string& identity = *foundation::findString(*object, "identity");
  auto captured =
      services.canonicalAXRevisions->frameIdentity(textCallScope(call.invocation, decoded->target), token, identity);
  if (!captured) return std::unexpected(std::move(captured.error()));
  if (availableAction(captured->node) != decoded->action) {
    return std::unexpected(Failure::stalePageReference("canonical-AX-secondary-action-unavailable"));
  }
  return runCanonicalClick(call, *decoded->targetValue, token, identity);
}

AXTextCallResult axSecondaryAction(const AccessibilityServices& services, const AXTextCall& call) {
  const JsonObject* object = textCallObject(call.arguments, {"target", "index", "action"});
  auto decoded = decodeCommon(object, false);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  const std::int64_t index = *textCallIndex(foundation::findMember(*object, "index"));
  const BrowserAXScope scope = textCallScope(call.invocation, decoded->target);
  const auto lookUp = [&] { return services.axRevisions->secondaryActionBinding(scope, index, decoded->action); };
  auto binding = lookUp();
  if (!binding) return std::unexpected(std::move(binding.error()));
  return call.onTargetPages(decoded->target, [&](PageSessionConnection& pages) -> AXTextCallResult {
    auto clicked = clickIndexedElement(pages, *services.clock, *binding, lookUp,
                                       "AX-secondary-action-capture-changed-after-preparation", "ax-secondary-",
                                       call.arguments, call.invocation);
    if (!clicked) return std::unexpected(std::move(clicked.error()));
    return elementClickResultJSON(clicked->element, clicked->click.elapsedMilliseconds, 1, clicked->click.point);
  });
}

}  // namespace browser_provider
