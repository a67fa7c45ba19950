#pragma once
// For tests: a page connection that answers each DevTools command from a script and records what it was
// sent, for the answers and orderings a real page cannot be made to give. Nothing else is asked of it.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace browser_provider::testing {

using ScriptedAnswer = std::expected<BrowserProgramJSONValue, BrowserProgramFailure>;

class ScriptedPageConnection final : public PageSessionConnection {
 public:
  struct Command {
    std::string method;
    BrowserProgramJSONValue parameters;
    std::optional<std::string> sessionID;
    std::set<std::string> interruptMethods;
  };
  using Answer = std::function<ScriptedAnswer(const Command&)>;

  // Every command answers {} until a test says otherwise.
  Answer answer = [](const Command&) { return BrowserProgramJSONValue(foundation::JsonObject{}); };
  std::vector<Command> commands;

  std::vector<std::string> methods() const {
    std::vector<std::string> sent;
    for (const auto& command : commands) sent.push_back(command.method);
    return sent;
  }

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> call(const foundation::JsonObject& arguments) override {
    const auto& list = *findMember(arguments, "arguments")->ifArray();
    Command command{*list.at(1).ifString(), list.at(2), std::nullopt, {}};
    if (const auto* session = list.at(0).findString("sessionId")) command.sessionID = *session;
    for (const auto& method : *findMember(arguments, "interruptMethods")->ifArray()) {
      command.interruptMethods.insert(*method.ifString());
    }
    commands.push_back(command);
    return answer(commands.back());
  }
  std::expected<void, BrowserProgramFailure> acquireDebuggerLease(std::int64_t, TimePoint) override { return {}; }
  std::expected<void, BrowserProgramFailure> releaseDebuggerLease(std::int64_t, TimePoint) override { return {}; }
  std::expected<std::string, BrowserProgramFailure> prepareFlatSessions(std::int64_t, TimePoint) override {
    return "scripted";
  }
  std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> flatSessionSnapshot(std::int64_t,
                                                                                       TimePoint) override {
    return DebuggerFlatSessionSnapshot{};
  }
  std::expected<std::optional<BrowserProgramJSONValue>, BrowserProgramFailure> waitForDebuggerEvent(
      const std::string&, TimePoint) override {
    return std::nullopt;
  }
  std::expected<void, BrowserProgramFailure> unsubscribeDebuggerEvents(const std::string&, TimePoint) override {
    return {};
  }
};

// A click session on tab 7 over a scripted connection, on a virtual clock.
struct ScriptedClickSession {
  foundation::VirtualClock clock;
  ScriptedPageConnection connection;
  CorvaneZurireviDebuggerPageSession session{connection, clock, BrowserPageTarget{"instance", "connection", 7},
                                             CorvaneZurireviPageOperation::click,
                                             clock.now() + std::chrono::seconds(10)};
  // Every command answers `value`.
  void answerWith(BrowserProgramJSONValue value) {
    connection.answer = [value = std::move(value)](const ScriptedPageConnection::Command&) { return value; };
  }
};

// A click failure before any input reached the page.
inline BrowserProgramFailure clickFailedBeforeInput(BrowserPageClickFailureKind kind, std::string evidence,
                                                    bool scrolled) {
  return BrowserProgramFailure::pageClickFailed(kind, std::move(evidence), scrolled, false);
}

}  // namespace browser_provider::testing
