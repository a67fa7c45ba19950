#pragma once
// Answers browser programs that ask which window a turn came from.
#include <boost/asio/awaitable.hpp>

#include <string>

#include "app/shared_values/agent_browser_turn_source.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"

namespace wayfern {

class AgentBrowserTurnSourceResolving {
 public:
  virtual ~AgentBrowserTurnSourceResolving() = default;

  // Resolves the turn `turnID` of thread `threadID` started under `generation`. The two identifiers
  // are the texts a browser program sent, not yet validated: a malformed one is one more reason for
  // `unavailable`. Never fails: every problem is an `unavailable` reason.
  virtual boost::asio::awaitable<AgentBrowserTurnSourceResolution> resolveTurnSource(
      AgentRuntimeGeneration generation, std::string threadID, std::string turnID) = 0;
};

}  // namespace wayfern
