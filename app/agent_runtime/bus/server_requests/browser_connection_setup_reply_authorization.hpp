#pragma once
// Who may answer a browser connection-setup elicitation, and how: the setup that holds the request's
// claim installs; the setup or the bus itself cancels. A reply without an authorization cannot answer
// a setup request.
#include <variant>

#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_browser_connection_setup_elicitation.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct BrowserConnectionSetupReplyAuthorization {
  // The elicitation as the setup validated it, answered by the setup running under `claimID`.
  struct Install {
    AgentRuntimeBrowserConnectionSetupElicitation elicitation;
    foundation::Uuid claimID;
  };
  struct Cancel {
    AgentRuntimeBrowserConnectionSetupElicitation elicitation;
  };
  std::variant<Install, Cancel> value;

  const AgentRuntimeBrowserConnectionSetupElicitation& elicitation() const {
    return std::visit([](const auto& authorization) -> const auto& { return authorization.elicitation; }, value);
  }
};

}  // namespace wayfern
