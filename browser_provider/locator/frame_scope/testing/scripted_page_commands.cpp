#include "browser_provider/locator/frame_scope/testing/scripted_page_commands.hpp"

namespace browser_provider::testing {

namespace {

using Failure = BrowserProgramFailure;

std::unexpected<Failure> unscripted(std::string what) {
  return std::unexpected(Failure::zurireviAPIError("UNSCRIPTED", std::move(what)));
}

}  // namespace

ScriptedPageCommands::ScriptedPageCommands(Script script, PageSessionConnection* inner)
    : script_(std::move(script)), inner_(inner) {}

std::expected<BrowserProgramJSONValue, Failure> ScriptedPageCommands::call(const foundation::JsonObject& arguments) {
  const auto* nameSpace = findString(arguments, "namespace");
  const auto* method = findString(arguments, "method");
  const auto* list = findMember(arguments, "arguments");
  if (nameSpace != nullptr && method != nullptr && *nameSpace == "debugger" && *method == "sendCommand" &&
      list != nullptr && list->ifArray() != nullptr && list->ifArray()->size() == 3) {
    const auto& values = *list->ifArray();
    const auto* session = values[0].findString("sessionId");
    commands.push_back({values[1].ifString() != nullptr ? *values[1].ifString() : "", values[2],
                        session != nullptr ? std::optional<std::string>(*session) : std::nullopt});
    if (auto answer = script_(commands.back())) return std::move(*answer);
  }
  if (inner_ != nullptr) return inner_->call(arguments);
  return unscripted(commands.empty() ? "call" : commands.back().method);
}

std::expected<void, Failure> ScriptedPageCommands::acquireDebuggerLease(std::int64_t tabID, TimePoint deadline) {
  if (inner_ != nullptr) return inner_->acquireDebuggerLease(tabID, deadline);
  return {};
}

std::expected<void, Failure> ScriptedPageCommands::releaseDebuggerLease(std::int64_t tabID, TimePoint deadline) {
  if (inner_ != nullptr) return inner_->releaseDebuggerLease(tabID, deadline);
  return {};
}

std::expected<std::string, Failure> ScriptedPageCommands::prepareFlatSessions(std::int64_t tabID, TimePoint deadline) {
  if (inner_ != nullptr) return inner_->prepareFlatSessions(tabID, deadline);
  return unscripted("prepareFlatSessions");
}

std::expected<DebuggerFlatSessionSnapshot, Failure> ScriptedPageCommands::flatSessionSnapshot(std::int64_t tabID,
                                                                                              TimePoint deadline) {
  if (inner_ != nullptr) return inner_->flatSessionSnapshot(tabID, deadline);
  return unscripted("flatSessionSnapshot");
}

std::expected<std::string, Failure> ScriptedPageCommands::subscribeDebuggerEvents(std::int64_t tabID,
                                                                                TimePoint deadline) {
  if (inner_ != nullptr) return inner_->subscribeDebuggerEvents(tabID, deadline);
  return PageSessionConnection::subscribeDebuggerEvents(tabID, deadline);
}

std::expected<std::optional<BrowserProgramJSONValue>, Failure> ScriptedPageCommands::waitForDebuggerEvent(
    const std::string& subscriptionID, TimePoint deadline) {
  if (inner_ != nullptr) return inner_->waitForDebuggerEvent(subscriptionID, deadline);
  return std::nullopt;
}

std::expected<void, Failure> ScriptedPageCommands::unsubscribeDebuggerEvents(const std::string& subscriptionID,
                                                                             TimePoint deadline) {
  if (inner_ != nullptr) return inner_->unsubscribeDebuggerEvents(subscriptionID, deadline);
  return {};
}

std::vector<std::string> ScriptedPageCommands::methods() const {
  std::vector<std::string> names;
  for (const auto& command : commands) names.push_back(command.method);
  return names;
}

}  // namespace browser_provider::testing
