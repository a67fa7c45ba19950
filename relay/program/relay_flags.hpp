#pragma once
// The relay's command line: flags with one or two dashes, values as the next argument or after "=",
// parsing stopped by the first argument that is not a flag or by "--".
#include <expected>
#include <string>
#include <vector>

namespace relay {

struct RelayFlags {
  std::string upstreamBaseURL = {};
  std::string serviceName = {};
  std::string recoveryMediaDirectory = {};
  bool version = false;
  std::vector<std::string> positional = {};
};

// Fails with the parser's message ("flag provided but not defined: -x", "flag needs an argument: -x",
// "flag: help requested", ...); the caller prints it with the usage text.
std::expected<RelayFlags, std::string> parseRelayFlags(const std::vector<std::string>& arguments);

std::string relayUsageText();

}  // namespace relay
