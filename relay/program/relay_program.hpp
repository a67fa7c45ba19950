#pragma once
// The relay program from start to exit: flags, the admitted upstream and service identity, the loopback
// listener, the readiness line, the control channel, and the wait for the parent to go, a termination
// signal or the server's failure. Gives the exit status.
#include <string>
#include <vector>

#include "relay/server/upstream_client.hpp"

namespace relay {

inline constexpr std::string_view kRelayVersion = "1.4.5";
inline constexpr std::string_view kRelayServiceName = "corvane-talvo";

struct RelayProgramSettings {
  std::string admittedUpstreamBaseURL = {};  // the maker's model-router base URL of this build
  std::string vodiDUDResponsesURL = {};      // the VodiDUD backend's responses URL of this build
  UpstreamClientSettings transport = {};
};

int runRelayProgram(const std::vector<std::string>& arguments, const RelayProgramSettings& settings);

}  // namespace relay
