#include "browser_provider/accessibility/text_actions/members/ax_value_setter.hpp"

#include "browser_provider/accessibility/text_actions/members/ax_text_member_functions.hpp"

namespace browser_provider {
namespace {

using Outcome = CorvaneZurireviAXValueSetter::Outcome;

foundation::Json valueArgument(const foundation::Json& value) { return foundation::JsonObject{{"value", value}}; }

std::optional<Outcome> returnedOutcome(const foundation::Json& result) {
  const std::string* value = result.findString("value");
  return value == nullptr ? std::nullopt : CorvaneZurireviAXValueSetter::outcomeFromRawValue(*value);
}

bool returnedAnOutcome(const foundation::Json& result) { return returnedOutcome(result).has_value(); }

}  // namespace

const AXTextActionMember kAXSetValueMember{
    .method = "browser.page.axSetValue",
    .descriptorKey = "value",
    .identityChangedReason = "AX-value-setting-identity-changed",
    .nodeUnresolvedReason = "AX-value-setting-node-unresolved",
    .exceptionDefault = "value-function-exception",
    .invalidResultEvidence = "value-function-exception-or-invalid-result",
    .pageFunction = axSetValueFunction,
    .scriptArgument = valueArgument,
    .acceptsResult = returnedAnOutcome,
};

std::string_view CorvaneZurireviAXValueSetter::rawValue(Outcome outcome) {
  return outcome == Outcome::done ? "done" : "needs-click";
}

std::optional<Outcome> CorvaneZurireviAXValueSetter::outcomeFromRawValue(std::string_view raw) {
  if (raw == "done") return Outcome::done;
  if (raw == "needs-click") return Outcome::needsClick;
  return std::nullopt;
}

std::expected<Outcome, BrowserProgramFailure> CorvaneZurireviAXValueSetter::setValue(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageActionElementBinding& binding,
    const std::string& value, BrowserProgramInvocationContext& invocation,
    const std::optional<CorvaneZurireviAXFrameTextAction>& frameAction) {
  auto result = performAXTextAction(connection, clock, binding, foundation::Json(value), invocation, frameAction,
                                    kAXSetValueMember);
  if (!result) return std::unexpected(std::move(result.error()));
  auto outcome = returnedOutcome(*result);
  if (!outcome) return std::unexpected(BrowserProgramFailure::workerProtocolViolation("AX value result missing"));
  return *outcome;
}

}  // namespace browser_provider
