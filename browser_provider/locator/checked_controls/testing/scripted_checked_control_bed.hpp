#pragma once
// For tests: a page session whose DevTools answers come from a script, each method answered by its entry or
// as a mixed ARIA switch that is read and released, on a virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/locator/checked_controls/checked_control_observation.hpp"
#include "browser_provider/locator/frame_scope/testing/scripted_page_commands.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace browser_provider::testing {

using CheckedAnswer = ScriptedPageCommands::Answer;
using CheckedScript = std::function<CheckedAnswer(const ScriptedPageCommand&)>;

inline BrowserProgramFailure checkedFailure(BrowserPageSetCheckedFailureKind kind, std::string evidence) {
  return BrowserProgramFailure::pageSetCheckedFailed(kind, std::move(evidence), false, false);
}

inline foundation::JsonObject switchState() {
  return {{"supported", true},          {"kind", "ariaSwitch"}, {"checked", false}, {"rawChecked", "mixed"},
          {"nativeIndeterminate", false}, {"disabled", false},    {"visible", true}};
}

inline foundation::Json scriptAnswer(foundation::Json value) {
  return foundation::JsonObject{{"result", foundation::JsonObject{{"type", "object"}, {"value", std::move(value)}}}};
}

inline CheckedScript answering(foundation::Json answer) {
  return [answer](const auto&) -> CheckedAnswer { return answer; };
}
inline CheckedScript failing(BrowserProgramFailure failure) {
  return [failure](const auto&) -> CheckedAnswer { return std::unexpected(failure); };
}

class ScriptedCheckedControlBed : public ::testing::Test {
 protected:
  void script(std::map<std::string, CheckedScript> answers) {
    answers.try_emplace("DOM.resolveNode",
                        answering(foundation::JsonObject{{"object", foundation::JsonObject{{"objectId", "o-1"}}}}));
    answers.try_emplace("Runtime.callFunctionOn", answering(scriptAnswer(switchState())));
    answers.try_emplace("Runtime.releaseObject", answering(foundation::JsonObject{}));
    connection_.emplace([answers](const ScriptedPageCommand& command) -> std::optional<CheckedAnswer> {
      const auto found = answers.find(command.method);
      if (found == answers.end()) return std::nullopt;
      return found->second(command);
    });
    session_.emplace(*connection_, clock_, target(), CorvaneZurireviPageOperation::setChecked,
                     clock_.now() + std::chrono::seconds(5));
  }
  static BrowserPageTarget target() { return {"i", "c", 1}; }
  // The switch as a resolution in the top document reports it.
  static BrowserPageLocatedElement locatedSwitch(std::optional<BrowserLocatorFrameScope> scope = std::nullopt) {
    return {target(), {"frame-1", "loader-1", "https://a.test/"}, "ax-1", 31, "Switch", "Wi-Fi", std::move(scope)};
  }
  std::expected<BrowserPageCheckedControlBinding, BrowserProgramFailure> observe(
      std::optional<BrowserLocatorFrameScope> scope = std::nullopt) {
    return observeCheckedControl(*session_, locatedSwitch(std::move(scope)));
  }
  CorvaneZurireviDebuggerPageSession& session() { return *session_; }
  std::vector<std::string> methods() const { return connection_->methods(); }
  const std::vector<ScriptedPageCommand>& commands() const { return connection_->commands; }

  foundation::VirtualClock clock_;
  std::optional<ScriptedPageCommands> connection_;
  std::optional<CorvaneZurireviDebuggerPageSession> session_;
};

}  // namespace browser_provider::testing
