#include <string>

#include "browser_provider/accessibility/pointer_actions/canonical/ax_canonical_calls.hpp"
#include "browser_provider/accessibility/text_actions/calls/ax_text_calls.hpp"
#include "browser_provider/approvals/action_approval/approval_text.hpp"
#include "browser_provider/page_actions/frame/target_pages.hpp"
#include "foundation/crypto/sha256.hpp"

namespace browser_provider {
namespace {

using Operation = AXTextCallResult (*)(const AccessibilityServices&, const AXTextCall&);

constexpr std::string_view kCanonicalClickMethod = "browser.page.axCanonicalClick";

// `canonicalClick` is the owner's canonical click entry, none when it has none.
PageActionEntry entryOf(const AccessibilityServices& services, Operation operation, PageActionExecutor canonicalClick) {
  PageActionEntry entry;
  entry.execute = [services, operation, canonicalClick](const BrowserOwnedCall& call) -> AXTextCallResult {
    if (call.invocation == nullptr) {
      return std::unexpected(
          BrowserProgramFailure::workerProtocolViolation(std::string(call.method) + " invocation context missing"));
    }
    AXTextCall textCall{call.arguments, *call.invocation, [&call](const BrowserPageTarget& target, const auto& step) {
                          return withTargetPages(call.connections, target, step);
                        }};
    if (canonicalClick) {
      textCall.canonicalClick = [&call, &canonicalClick](const BrowserProgramJSONValue& arguments) {
        return canonicalClick(BrowserOwnedCall{kCanonicalClickMethod, arguments, call.invocation, nullptr, nullptr,
                                               nullptr, call.connection, call.connections, call.deferredWaits});
      };
    }
    return operation(services, textCall);
  };
  return entry;
}

}  // namespace

AXTextCallResult runCanonicalClick(const AXTextCall& call, const BrowserProgramJSONValue& target,
                                   const std::string& captureToken, const std::string& identity) {
  if (!call.canonicalClick) {
    return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(kCanonicalClickMethod)));
  }
  return call.canonicalClick(foundation::Json(
      foundation::JsonObject{{"target", target}, {"captureToken", captureToken}, {"identity", identity}}));
}

std::expected<std::string, BrowserProgramFailure> axArgumentDigest(const BrowserProgramJSONValue& arguments) {
  auto encoded = encodedData(arguments);
  if (!encoded) {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation("AX call arguments not encodable"));
  }
  return sha256HexDigestString(foundation::sha256(*encoded));
}

void addAXTextActionCalls(PageActionEntries& entries, const AccessibilityServices& services) {
  // The value setter's click is a step of its own call: the canonical click without a form of its own.
  const PageActionEntry* click = entries.find(kAXCanonicalOwnStepClickEntry);
  const PageActionExecutor canonicalClick = click != nullptr ? click->execute : PageActionExecutor();
  const std::pair<std::string_view, Operation> calls[] = {
      {"browser.page.axSelectText", axSelectText},
      {"browser.page.axCanonicalSelectText", axCanonicalSelectText},
      {"browser.page.axSetValue", axSetValue},
      {"browser.page.axCanonicalSetValue", axCanonicalSetValue},
      {"browser.page.axSecondaryAction", axSecondaryAction},
      {"browser.page.axCanonicalSecondaryAction", axCanonicalSecondaryAction},
  };
  for (const auto& [method, operation] : calls)
    entries.add(std::string(method), entryOf(services, operation, canonicalClick));
}

}  // namespace browser_provider
