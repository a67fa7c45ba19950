#include "browser_provider/transport/host_link/debugger_event_header.hpp"

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {
namespace {

// The "tabId" of the object `target`, a signed integer or an unsigned one within the signed range.
std::optional<std::int64_t> tabIDOf(const foundation::Json& target) {
  if (!target.ifObject()) return std::nullopt;
  const auto* tabID = target.find("tabId");
  return tabID ? integerValue(*tabID) : std::nullopt;
}

}  // namespace

const std::set<std::string, std::less<>>& defaultLifecycleEventMethods() {
  static const std::set<std::string, std::less<>> methods{
      "Page.domContentEventFired", "Page.frameNavigated",          "Page.frameStartedLoading",
      "Page.loadEventFired",       "Page.navigatedWithinDocument", "Page.navigationBlocked"};
  return methods;
}

std::optional<DebuggerEventHeader> parseDebuggerEventHeader(const foundation::Json& message) {
  const auto* apiNamespace = message.findString("namespace");
  const auto* event = message.findString("event");
  const auto* subscriptionID = message.findString("subscriptionId");
  const auto* arguments = message.ifObject() ? message.find("args") : nullptr;
  if (!apiNamespace || *apiNamespace != "debugger" || !event || *event != "onEvent" || !subscriptionID || !arguments ||
      !arguments->ifArray() || arguments->ifArray()->size() != 3) {
    return std::nullopt;
  }
  const auto& items = *arguments->ifArray();
  const auto tabID = tabIDOf(items[0]);
  if (!tabID || !items[1].ifString()) return std::nullopt;
  return DebuggerEventHeader{*items[1].ifString(), *tabID, *subscriptionID};
}

std::optional<std::int64_t> debuggerCommandTabID(std::string_view apiNamespace, std::string_view method,
                                                 const foundation::JsonArray& arguments) {
  if (apiNamespace != "debugger" || method != "sendCommand" || arguments.empty()) return std::nullopt;
  return tabIDOf(arguments[0]);
}

}  // namespace browser_provider
