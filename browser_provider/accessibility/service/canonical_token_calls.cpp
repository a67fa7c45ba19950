#include "browser_provider/accessibility/service/canonical_token_calls.hpp"

#include "browser_provider/accessibility/service/ax_call_arguments.hpp"
#include "browser_provider/accessibility/value_eligibility/ax_value_eligibility.hpp"
#include "browser_provider/page_actions/frame/target_pages.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Result = std::expected<BrowserProgramJSONValue, Failure>;
using foundation::Json;
using foundation::JsonObject;

std::unexpected<Failure> invalidArguments() {
  return std::unexpected(Failure::workerProtocolViolation("canonical AX internal arguments invalid"));
}

// What every token call names: the tab, its scope and, but for the stage, the token.
struct TokenCall {
  BrowserPageTarget target;
  BrowserAXScope scope;
  std::string token;
};

std::expected<TokenCall, Failure> decodeTokenCall(const BrowserOwnedCall& call, const JsonObject* object,
                                                  std::string_view operation) {
  if (object == nullptr) return invalidArguments();
  const std::string* token = foundation::findString(*object, "captureToken");
  if (object->contains("captureToken") && token == nullptr) return invalidArguments();
  if (call.invocation == nullptr) {
    return std::unexpected(Failure::workerProtocolViolation(std::string(operation) + " invocation context missing"));
  }
  auto target = decodePageTarget(*foundation::findMember(*object, "target"), operation);
  if (!target) return std::unexpected(std::move(target.error()));
  BrowserAXScope scope = axScopeOf(*call.invocation, *target);
  return TokenCall{std::move(*target), std::move(scope), token == nullptr ? std::string() : *token};
}

Result stage(const AccessibilityServices& services, const BrowserOwnedCall& call) {
  auto decoded = decodeTokenCall(call, objectWithExactKeys(call.arguments, {"target"}), "page.axCanonicalStage");
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  return withTargetPages(call.connections, decoded->target, [&](PageSessionConnection& pages) {
    return stageCanonicalCapture(pages, services, decoded->scope, call.invocation->invocationID());
  });
}

Result commit(const AccessibilityServices& services, const BrowserOwnedCall& call) {
  auto decoded =
      decodeTokenCall(call, objectWithExactKeys(call.arguments, {"target", "captureToken"}), "page.axCanonicalCommit");
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  return withTargetPages(call.connections, decoded->target, [&](PageSessionConnection& pages) {
    return commitCanonicalCapture(pages, services, decoded->scope, decoded->token);
  });
}

Result bind(const AccessibilityServices& services, const BrowserOwnedCall& call) {
  const JsonObject* object = objectWithKeys(call.arguments, {"target", "captureToken", "identity"}, {"valueSettable"});
  const std::string* identity = object == nullptr ? nullptr : foundation::findString(*object, "identity");
  const Json* settable = object == nullptr ? nullptr : foundation::findMember(*object, "valueSettable");
  if (object != nullptr && (identity == nullptr || (settable != nullptr && settable->ifBool() == nullptr))) {
    return invalidArguments();
  }
  auto decoded = decodeTokenCall(call, object, "page.axCanonicalBind");
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  const std::optional<bool> valueSettable = settable == nullptr ? std::nullopt : std::optional(*settable->ifBool());
  const auto& store = *services.canonicalAXRevisions;
  auto binding = store.actionBinding(decoded->scope, decoded->token, *identity, valueSettable);
  if (!binding) return std::unexpected(std::move(binding.error()));
  auto secondary = store.secondaryActions(decoded->scope, decoded->token, *identity);
  if (!secondary) return std::unexpected(std::move(secondary.error()));
  auto resolved = store.resolveActiveNode(decoded->scope, decoded->token, *identity);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const BrowserAXCanonicalNode& node = *resolved->node;
  const std::string* role = node.role.ifString();
  const std::string* tagName = node.dom.findString("tagName");
  auto eligibility = axValueSettability(
      role == nullptr ? std::string_view() : std::string_view(*role),
      tagName == nullptr ? std::nullopt : std::optional<std::string>(*tagName), devToolsPropertyList(node.properties),
      node.chromeRole.isNull() ? std::nullopt : std::optional<BrowserProgramJSONValue>(node.chromeRole));
  auto index = services.axRevisions->registerSingleBinding(decoded->scope, std::move(*binding), std::move(*secondary),
                                                           std::move(eligibility));
  if (!index) return std::unexpected(std::move(index.error()));
  return Json(JsonObject{{"internalIndex", Json(*index)}});
}

Result discard(const AccessibilityServices& services, const BrowserOwnedCall& call) {
  auto decoded =
      decodeTokenCall(call, objectWithExactKeys(call.arguments, {"target", "captureToken"}), "page.axCanonicalDiscard");
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  const bool discarded = services.canonicalAXRevisions->discardPending(decoded->token, decoded->scope);
  return Json(JsonObject{{"discarded", Json(discarded)}});
}

PageActionEntry entryOf(const AccessibilityServices& services,
                        Result (*operation)(const AccessibilityServices&, const BrowserOwnedCall&)) {
  PageActionEntry entry;
  entry.execute = [services, operation](const BrowserOwnedCall& call) { return operation(services, call); };
  return entry;
}

}  // namespace

std::expected<void, Failure> verifyCanonicalCaptureTopology(PageSessionConnection& pages,
                                                            const foundation::Clock& clock,
                                                            const BrowserPageTarget& target,
                                                            const BrowserAXCaptureTopology& topology) {
  CorvaneZurireviDebuggerPageSession session(pages, clock, target, CorvaneZurireviPageOperation::inspect,
                                             clock.now() + kAXPageSessionDeadline);
  return runPrepared(session, [&](CorvaneZurireviDebuggerPageSession& prepared) { return topology.capture(prepared); });
}

Result stageCanonicalCapture(PageSessionConnection& pages, const AccessibilityServices& services,
                             const BrowserAXScope& scope, std::string_view invocationID) {
  const foundation::Clock& clock = *services.clock;
  auto read = services.canonicalCaptureReader.capture(pages, clock, scope.target, clock.now() + kAXPageSessionDeadline);
  if (!read) return std::unexpected(std::move(read.error()));
  auto staged = services.canonicalAXRevisions->stage(scope.sessionID, invocationID, std::move(*read));
  if (!staged) return std::unexpected(std::move(staged.error()));
  return std::move(staged->result);
}

Result commitCanonicalCapture(PageSessionConnection& pages, const AccessibilityServices& services,
                              const BrowserAXScope& scope, std::string_view token) {
  auto candidate = services.canonicalAXRevisions->takePending(token, scope);
  if (!candidate)
    return std::unexpected(Failure::stalePageReference("canonical-AX-capture-token-missing-or-wrong-scope"));
  // Taken before the check: a capture the live page no longer matches is gone, not pending again.
  auto current = verifyCanonicalCaptureTopology(pages, *services.clock, scope.target, candidate->read.topology);
  if (!current) return std::unexpected(std::move(current.error()));
  services.canonicalAXRevisions->activate(scope, std::string(token), std::move(*candidate));
  services.axRevisions->forgetScope(scope);
  return Json(JsonObject{{"committed", Json(true)}});
}

void addCanonicalTokenCalls(PageActionEntries& entries, const AccessibilityServices& services) {
  entries.add("browser.page.axCanonicalStage", entryOf(services, stage));
  entries.add("browser.page.axCanonicalCommit", entryOf(services, commit));
  entries.add("browser.page.axCanonicalBind", entryOf(services, bind));
  entries.add("browser.page.axCanonicalDiscard", entryOf(services, discard));
}

}  // namespace browser_provider
