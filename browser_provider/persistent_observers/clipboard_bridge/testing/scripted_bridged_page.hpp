#pragma once
// For tests: a scripted tab answering as a page where a clipboard bridge installs: its script is added,
// runs in the main frame and calls its binding back, and the connection answers live (or not).
#include <string>

#include "browser_provider/persistent_observers/clipboard_bridge/testing/clipboard_probe_call.hpp"
#include "browser_provider/persistent_observers/tab_observation/testing/scripted_observed_tab.hpp"

namespace browser_provider::testing {

inline void answerAsABridgedPage(ScriptedObservedTab& tab, bool live = true) {
  tab.with([&](auto& state) {
    state.commandResults["Page.addScriptToEvaluateOnNewDocument"] = foundation::JsonObject{{"identifier", "script-7"}};
    state.commandResults["Runtime.evaluate"] =
        foundation::JsonObject{{"result", foundation::JsonObject{{"type", "boolean"}, {"value", true}}}};
    state.operationResults["connection.status"] = foundation::JsonObject{{"isLive", live}};
    state.onCommand = [](auto& changed, const std::string& method, const foundation::JsonObject& parameters) {
      const auto call = method == "Runtime.evaluate" ? clipboardProbeCallOf(parameters) : std::nullopt;
      if (call) changed.events.push_back(clipboardProbeEvent(*call, 1));
    };
  });
}

}  // namespace browser_provider::testing
