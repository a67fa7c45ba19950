#include <string>

#include "browser_provider/accessibility/text_actions/calls/ax_text_calls.hpp"
#include "browser_provider/approvals/action_approval/approval_text.hpp"
#include "browser_provider/page_actions/frame/target_pages.hpp"
#include "foundation/crypto/sha256.hpp"

namespace browser_provider {
namespace {

using Operation = AXTextCallResult (*)(const AccessibilityServices&, const AXTextCall&);

PageActionEntry entryOf(const AccessibilityServices& services, Operation operation) {
  PageActionEntry entry;
  entry.execute = [services, operation](const BrowserOwnedCall& call) -> AXTextCallResult {
    if (call.invocation == nullptr) {
      return std::unexpected(
          BrowserProgramFailure::workerProtocolViolation(std::string(call.method) + " invocation context missing"));
    }
    const AXTextCall textCall{call.arguments, *call.invocation,
                              [&call](const BrowserPageTarget& target, const auto& step) {
                                return withTargetPages(call.connections, target, step);
                              }};
    return operation(services, textCall);
  };
  return entry;
}

}  // namespace

std::expected<std::string, BrowserProgramFailure> axArgumentDigest(const BrowserProgramJSONValue& arguments) {
  auto encoded = encodedData(arguments);
  if (!encoded) {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation("AX call arguments not encodable"));
  }
  return sha256HexDigestString(foundation::sha256(*encoded));
}

void addAXTextActionCalls(PageActionEntries& entries, const AccessibilityServices& services) {
  entries.add("browser.page.axSelectText", entryOf(services, axSelectText));
  entries.add("browser.page.axCanonicalSelectText", entryOf(services, axCanonicalSelectText));
  entries.add("browser.page.axSetValue", entryOf(services, axSetValue));
  entries.add("browser.page.axCanonicalSetValue", entryOf(services, axCanonicalSetValue));
}

}  // namespace browser_provider
