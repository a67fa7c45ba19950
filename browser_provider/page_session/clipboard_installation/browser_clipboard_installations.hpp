#pragma once
// The page clipboard bindings installed on one host connection, and the rules of a page's call of one:
// which event is such a call, where it may come from, what the page asked, the answer it gets and the
// expression that carries the answer into the calling context. No socket and no lock here: the
// connection reads the events, writes the answers and guards this with its own lock.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/page_session/clipboard/browser_clipboard_response_ledger.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

struct BrowserClipboardNativeInstallation {
  std::string bridgeSession;
  std::string bindingName;
  std::int64_t tabID = 0;
  // The only execution context of the tab answered: the main frame's page context the bridge was
  // installed in. Other frames and isolated worlds of the tab hold the binding too.
  std::int64_t contextID = 0;
  std::function<std::expected<BrowserProgramJSONValue, BrowserProgramFailure>()> read;
  std::function<std::expected<void, BrowserProgramFailure>(const foundation::Json&)> write;
};

// What a recognised binding call carries once its origin was checked.
struct ClipboardBindingCall {
  const BrowserClipboardNativeInstallation* installation = nullptr;
  std::int64_t contextID = 0;
  std::string payload;
};

// Whether the event subscription a call arrived on covers binding calls of `tabID`.
using ClipboardSubscriptionCheck = std::function<bool(std::string_view subscriptionID, std::int64_t tabID)>;

class BrowserClipboardInstallations {
 public:
  static constexpr std::size_t kMaximumInstallations = 64;

  // workerProtocolViolation ("clipboard installation identity invalid or duplicate") for an empty session
  // or name, a tab or context below 1, a name in use or a full table; nothing changes then.
  std::expected<void, BrowserProgramFailure> install(BrowserClipboardNativeInstallation installation);
  // Removes the binding when session and tab match; refused while `ledger` holds answers of its scope,
  // whose outcome would otherwise never be known.
  std::expected<void, BrowserProgramFailure> uninstall(std::string_view bridgeSession, std::string_view bindingName,
                                                       std::int64_t tabID, const BrowserClipboardResponseLedger& ledger);
  // The binding's client ended: removed whatever is pending; the pending entries of its scope are returned
  // (they stay in the ledger).
  std::vector<BrowserClipboardResponseLedger::Entry> removeOfEndedClient(std::string_view bridgeSession,
                                                                         std::string_view bindingName,
                                                                         std::int64_t tabID,
                                                                         const BrowserClipboardResponseLedger& ledger);
  // The binding's page misbehaved: the binding goes, whatever its session.
  void remove(std::string_view bindingName);
  void reset() { installations_.clear(); }

  const BrowserClipboardNativeInstallation* find(std::string_view bindingName) const;
  std::size_t size() const { return installations_.size(); }

  // The installation an "api:event" calls: a debugger "Runtime.bindingCalled" event naming an installed
  // binding. Nothing for any other event, which is routed as usual.
  const BrowserClipboardNativeInstallation* calledInstallation(const foundation::JsonObject& message) const;

 private:
  std::map<std::string, BrowserClipboardNativeInstallation, std::less<>> installations_;
};

// The origin of a call of `installation`: the tab's own top-level session, on a subscription covering the
// tab, from a live execution context with a text payload; else zurireviResponseInvalid
// ("clipboard.bindingCalled", "unregistered-or-invalid-binding-context"). Whether the context is the
// installation's own is the caller's to decide (`isAnsweredContext`).
std::expected<ClipboardBindingCall, BrowserProgramFailure> checkClipboardBindingCall(
    const foundation::JsonObject& message, const BrowserClipboardNativeInstallation& installation,
    const ClipboardSubscriptionCheck& subscriptionCovers);

// Whether `call` comes from the one context its installation answers. A call from any other context is
// consumed unanswered, and no failure reaches the program's exchange it interrupted.
bool isAnsweredContext(const ClipboardBindingCall& call);

// The answer to the page's payload, its operation performed: {"id", "ok": true[, "items"]} or {"id",
// "ok": false, "error"}. Nothing for a payload that is not an object with an integer id within 2^53 - 1:
// the page gets no answer.
std::optional<foundation::JsonObject> clipboardAnswer(const BrowserClipboardNativeInstallation& installation,
                                                      std::string_view payload);

// The expression handing `answer` to the page's clipboard bridge in the calling context.
std::string clipboardDeliveryExpression(const foundation::JsonObject& answer);
// The "args" of the "sendCommand" call that evaluates it.
foundation::JsonArray clipboardDeliveryArguments(std::int64_t tabID, std::int64_t contextID,
                                                 std::string_view expression);
// Whether the evaluation's result says the page took the answer: {"result": {"type": "undefined"}} with no
// "exceptionDetails".
bool isDeliveredClipboardAnswer(const foundation::Json& result);

}  // namespace browser_provider
