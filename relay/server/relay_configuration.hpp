#pragma once
// What the relay handler is built from, and the checks it makes of it.
#include <expected>
#include <string>

#include "relay/control/relay_control_state.hpp"
#include "relay/server/upstream_client.hpp"

namespace relay {

struct RelayConfiguration {
  std::string upstreamBaseURL = {};       // the admitted maker base URL ("https://<router host>/llm/v1")
  std::string serviceName = {};           // the fixed service identity
  std::string vodiDUDResponsesURL = {};   // the VodiDUD backend's responses URL
  RelayControlState* control = nullptr;
  std::string mediaDirectory = {};        // may be empty
  UpstreamClientSettings transport = {};  // where and how the upstream client connects
};

struct RelayUpstreams {
  std::string makerResponsesURL = {};
  std::string vodiDUDResponsesURL = {};
};

// Fails with "invalid relay configuration".
std::expected<RelayUpstreams, std::string> validateRelayConfiguration(const RelayConfiguration& configuration);

}  // namespace relay
