#include <string>

#include "browser_provider/accessibility/text_actions/calls/ax_canonical_text_node.hpp"
#include "browser_provider/accessibility/text_actions/calls/ax_internal_element_click.hpp"
#include "browser_provider/accessibility/text_actions/calls/ax_text_call_arguments.hpp"
#include "browser_provider/accessibility/text_actions/calls/ax_text_calls.hpp"
#include "browser_provider/accessibility/text_actions/members/ax_value_setter.hpp"
#include "browser_provider/accessibility/text_actions/procedure/ax_failure_description.hpp"
#include "browser_provider/accessibility/value_eligibility/ax_value_eligibility.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Outcome = CorvaneZurireviAXValueSetter::Outcome;
using foundation::Json;
using foundation::JsonObject;

constexpr std::string_view kSetValueMethod = "browser.page.axSetValue";

std::unexpected<Failure> invalid(bool canonical) {
  return std::unexpected(Failure::workerProtocolViolation(canonical ? "canonical AX set value arguments invalid"
                                                                    : "AX set value arguments invalid"));
}

Json succeeded(std::string digest) {
  return JsonObject{{"status", "succeeded"},
                    {"operation", "axSetValue"},
                    {"decisionRequired", false},
                    {"operationDigest", std::move(digest)}};
}

// Sets the value; where only a click can apply it, clicks and sets it once more. After that click a
// failure, or a value that still needs one, leaves the outcome unknown.
AXTextCallResult setWithClick(const AXTextCall& call, const BrowserPageTarget& target,
                              const std::function<std::expected<Outcome, Failure>()>& setOnce,
                              const std::function<AXTextCallResult()>& click) {
  auto first = setOnce();
  if (!first) return std::unexpected(std::move(first.error()));
  auto digest = axArgumentDigest(call.arguments);
  if (!digest) return std::unexpected(std::move(digest.error()));
  if (*first == Outcome::done) return succeeded(std::move(*digest));
  if (auto clicked = click(); !clicked) return std::unexpected(std::move(clicked.error()));
  auto second = setOnce();
  if (second && *second == Outcome::done) return succeeded(std::move(*digest));
  const Failure underlying =
      second ? Failure::pageSnapshotInvalid(std::string(kSetValueMethod), "original-tab-not-selected-after-click")
             : second.error();
  return std::unexpected(Failure::outcomeUnknownAfterDispatch(std::string(kSetValueMethod), std::move(*digest),
                                                              describeFailure(underlying), target.jsonValue()));
}

// The setter on `binding` through the target's connection.
std::function<std::expected<Outcome, Failure>()> setterOn(
    const AccessibilityServices& services, const AXTextCall& call, const BrowserPageActionElementBinding& binding,
    const std::string& value, const std::optional<CorvaneZurireviAXFrameTextAction>& frameAction) {
  return [&services, &call, &binding, &value, &frameAction]() -> std::expected<Outcome, Failure> {
    std::optional<Outcome> outcome;
    auto ran = call.onTargetPages(binding.target, [&](PageSessionConnection& pages) -> AXTextCallResult {
      auto set =
          CorvaneZurireviAXValueSetter::setValue(pages, *services.clock, binding, value, call.invocation, frameAction);
      if (!set) return std::unexpected(std::move(set.error()));
      outcome = *set;
      return Json();
    });
    if (!ran) return std::unexpected(std::move(ran.error()));
    return *outcome;
  };
}

}  // namespace

AXTextCallResult axCanonicalSetValue(const AccessibilityServices& services, const AXTextCall& call) {
  const JsonObject* object =
      textCallObject(call.arguments, {"target", "captureToken", "identity", "value", "valueSettable"});
  if (object == nullptr) return invalid(true);
  const std::string* token = foundation::findString(*object, "captureToken");
  const std::string* identity = foundation::findString(*object, "identity");
  const std::string* value = foundation::findString(*object, "value");
  const bool* settable = foundation::findMember(*object, "valueSettable")->ifBool();
  if (token == nullptr || identity == nullptr || value == nullptr || settable == nullptr) return invalid(true);
  // The renderer said so: nothing else is looked at.
  if (!*settable) return std::unexpected(Failure::stalePageReference("renderer-value-not-settable"));
  const Json& targetValue = *foundation::findMember(*object, "target");
  auto target = decodePageTarget(targetValue, "page.axSetValue");
  if (!target) return std::unexpected(std::move(target.error()));

  const BrowserAXScope scope = textCallScope(call.invocation, *target);
  const BrowserAXCanonicalRevisionStore& store = *services.canonicalAXRevisions;
  auto facts = canonicalValueEligibilityFacts(store, scope, *token, *identity);
  if (!facts) return std::unexpected(std::move(facts.error()));
  if (auto eligible = checkAXValueEligibility(*facts); !eligible) return std::unexpected(std::move(eligible.error()));
  auto node = canonicalTextNode(store, scope, *token, *identity);
  if (!node) return std::unexpected(std::move(node.error()));
  const auto frameAction = node->frameAction();
  return setWithClick(call, *target, setterOn(services, call, node->binding(), *value, frameAction),
                      [&] { return runCanonicalClick(call, targetValue, *token, *identity); });
}

AXTextCallResult axSetValue(const AccessibilityServices& services, const AXTextCall& call) {
  const JsonObject* object = textCallObject(call.arguments, {"target", "index", "value"});
  if (object == nullptr) return invalid(false);
  const auto index = textCallIndex(foundation::findMember(*object, "index"));
  const std::string* value = foundation::findString(*object, "value");
  if (!index || value == nullptr) return invalid(false);
  auto target = decodePageTarget(*foundation::findMember(*object, "target"), "page.axSetValue");
  if (!target) return std::unexpected(std::move(target.error()));
  const BrowserAXScope scope = textCallScope(call.invocation, *target);
  const auto lookUp = [&] { return services.axRevisions->valueSettingBinding(scope, *index); };
  auto binding = lookUp();
  if (!binding) return std::unexpected(std::move(binding.error()));
  const std::optional<CorvaneZurireviAXFrameTextAction> noFrameAction;
  return setWithClick(call, *target, setterOn(services, call, *binding, *value, noFrameAction), [&] {
    return call.onTargetPages(*target, [&](PageSessionConnection& pages) -> AXTextCallResult {
      auto clicked =
          clickIndexedElement(pages, *services.clock, *binding, lookUp, "AX-value-capture-changed-after-preparation",
                              "ax-value-", call.arguments, call.invocation);
      if (!clicked) return std::unexpected(std::move(clicked.error()));
      return Json();
    });
  });
}

}  // namespace browser_provider
