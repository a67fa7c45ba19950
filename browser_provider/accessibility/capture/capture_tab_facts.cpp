#include "browser_provider/accessibility/capture/capture_tab_facts.hpp"

#include <utility>

#include "browser_provider/accessibility/capture/capture_frame_tree.hpp"
#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"

namespace browser_provider {

namespace {

// One "tabs.get" call for the session's tab, with the time left before the session's deadline.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> tabsGet(CorvaneZurireviDebuggerPageSession& session) {
  auto timeout = remainingDeadlineMilliseconds(session.deadline(), "tabs.get", session.clock().now());
  if (!timeout) return std::unexpected(std::move(timeout.error()));
  return session.connection().call(foundation::JsonObject{
      {"namespace", "tabs"},
      {"method", "get"},
      {"arguments", foundation::JsonArray{session.target().tabID}},
      {"resultContract", "required"},
      {"interruptMethods", foundation::JsonArray{}},
      {"preserveConnectionOnResponseSilence", false},
      {"timeoutMs", *timeout},
  });
}

std::optional<std::int64_t> integerMember(const foundation::Json& object, std::string_view name) {
  const auto* member = object.find(name);
  return member != nullptr ? integerValue(*member) : std::nullopt;
}

}  // namespace

std::expected<AXCaptureTabFacts, BrowserProgramFailure> readCaptureTabFacts(
    CorvaneZurireviDebuggerPageSession& session) {
  auto answer = tabsGet(session);
  if (!answer) return std::unexpected(std::move(answer.error()));
  const auto* active = answer->ifObject() != nullptr ? answer->find("active") : nullptr;
  const auto window = answer->ifObject() != nullptr ? integerMember(*answer, "windowId") : std::nullopt;
  if (active == nullptr || active->ifBool() == nullptr || integerMember(*answer, "id") != session.target().tabID ||
      !window || *window < 1) {
    return refusedCapture("tab-facts-invalid");
  }
  return AXCaptureTabFacts{*window, *active->ifBool(), std::move(*answer)};
}

std::expected<void, BrowserProgramFailure> verifyCaptureTabFactsUnchanged(CorvaneZurireviDebuggerPageSession& session,
                                                                          const AXCaptureTabFacts& first) {
  auto answer = tabsGet(session);
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (answer->ifObject() == nullptr || integerMember(*answer, "id") != session.target().tabID ||
      integerMember(*answer, "windowId") != first.windowID) {
    return refusedCapture("tab-changed-during-capture");
  }
  const auto* url = answer->find("url");
  const auto* firstURL = first.result.find("url");
  const bool sameURL =
      (url == nullptr && firstURL == nullptr) || (url != nullptr && firstURL != nullptr && isEqual(*url, *firstURL));
  if (!sameURL) return refusedCapture("tab-changed-during-capture");
  return {};
}

}  // namespace browser_provider
