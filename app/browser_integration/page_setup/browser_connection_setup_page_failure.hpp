#pragma once
// What a conversation page can be told when its browser setup command fails. The page's own failure
// type lives with the page; the page maps each case to the one of the same name there.
#include <string>
#include <variant>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/browser_integration/connection_setup/conversation_browser_connection_setup_failure.hpp"
#include "app/runtime_service/agent_runtime_composition_failure.hpp"

namespace wayfern {

struct BrowserConnectionSetupPageFailure {
  struct ThreadRequired {
    friend bool operator==(const ThreadRequired&, const ThreadRequired&) = default;
  };
  struct InvalidRequest {
    friend bool operator==(const InvalidRequest&, const InvalidRequest&) = default;
  };
  // `threadRequired`, `invalidBrowserConnectionSetupRequest`, `runtimeUnavailable`,
  // `browserConnectionSetup` and `runtime`, in that order.
  using Value = std::variant<ThreadRequired, InvalidRequest, AgentRuntimeCompositionFailure,
                             ConversationBrowserConnectionSetupFailure, AgentRuntimeBusFailure>;
  Value value;

  static BrowserConnectionSetupPageFailure threadRequired() { return {ThreadRequired{}}; }
  static BrowserConnectionSetupPageFailure invalidRequest() { return {InvalidRequest{}}; }
  static BrowserConnectionSetupPageFailure setup(ConversationBrowserConnectionSetupFailure failure) {
    return {std::move(failure)};
  }
  static BrowserConnectionSetupPageFailure setup(ConversationBrowserConnectionSetupFailure::Case kind) {
    return {ConversationBrowserConnectionSetupFailure::of(kind)};
  }

  // The code the page receives, e.g. "browserSetupDeadlineExceeded" or "serverRequestNotPending".
  std::string code() const;

  friend bool operator==(const BrowserConnectionSetupPageFailure&, const BrowserConnectionSetupPageFailure&) = default;
};

}  // namespace wayfern
