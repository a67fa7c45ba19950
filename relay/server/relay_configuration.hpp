#pragma once
// What the relay handler is built from, and the checks it makes of it.
#include <expected>
#include <string>

#include "relay/control/relay_control_state.hpp"
#include "relay/server/upstream_client.hpp"

namespace foundation {
class Clock;
}

namespace relay {

class RelayDiagnosticSink;

struct RelayConfiguration {
  std::string upstreamBaseURL = {};       // the admitted maker base URL ("https://<router host>/llm/v1")
  std::string serviceName = {};           // the fixed service identity
  std::string vodiDUDResponsesURL = {};   // the VodiDUD backend's responses URL
  RelayControlState* control = nullptr;
  std::string mediaDirectory = {};        // may be empty
  UpstreamClientSettings transport = {};  // where and how the upstream client connects
  RelayDiagnosticSink* diagnosticSink = nullptr;  // none: requests are not observed
  // The time of media-recovery admissions and rejections, the one the control channel applies its
  // commands at; required.
  const foundation::Clock* clock = nullptr;
};

struct RelayUpstreams {
  std::string makerResponsesURL = {};
  std::string vodiDUDResponsesURL = {};
};

// Fails with "invalid relay configuration".
std::expected<RelayUpstreams, std::string> validateRelayConfiguration(const RelayConfiguration& configuration);

}  // namespace relay
