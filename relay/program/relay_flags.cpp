#include "relay/program/relay_flags.hpp"

#include <string_view>

namespace relay {

std::expected<RelayFlags, std::string> parseRelayFlags(const std::vector<std::string>& arguments) {
  RelayFlags flags;
  std::size_t index = 0;
  while (index < arguments.size()) {
    std::string_view argument = arguments[index];
    if (argument.size() < 2 || argument[0] != '-') break;
    if (argument == "--") {
      ++index;
      break;
    }
    std::string_view name = argument.substr(argument[1] == '-' ? 2 : 1);
    if (name.empty() || name[0] == '-' || name[0] == '=') return std::unexpected("bad flag syntax: " + std::string(argument));
    ++index;
    std::optional<std::string> value;
    if (const auto equals = name.find('='); equals != std::string_view::npos) {
      value = std::string(name.substr(equals + 1));
      name = name.substr(0, equals);
    }
    if (name == "h" || name == "help") return std::unexpected("flag: help requested");
    if (name == "version") {
      if (!value || *value == "true" || *value == "1" || *value == "t" || *value == "T" || *value == "TRUE" || *value == "True") {
        flags.version = true;
      } else if (*value == "false" || *value == "0" || *value == "f" || *value == "F" || *value == "FALSE" || *value == "False") {
        flags.version = false;
      } else {
        return std::unexpected("invalid boolean value \"" + *value + "\" for -version: parse error");
      }
      continue;
    }
    std::string* target = name == "upstream-base-url"    ? &flags.upstreamBaseURL
                          : name == "service-name"       ? &flags.serviceName
                          : name == "recovery-media-dir" ? &flags.recoveryMediaDirectory
                                                         : nullptr;
    if (target == nullptr) return std::unexpected("flag provided but not defined: -" + std::string(name));
    if (!value) {
      if (index >= arguments.size()) return std::unexpected("flag needs an argument: -" + std::string(name));
      value = arguments[index++];
    }
    *target = std::move(*value);
  }
  flags.positional.assign(arguments.begin() + static_cast<std::ptrdiff_t>(index), arguments.end());
  return flags;
}

std::string relayUsageText() {
  return "Usage of corvane-talvo-responses-relay:\n"
         "  -recovery-media-dir string\n"
         "    \tprivate directory for images referenced by recovery summaries\n"
         "  -service-name string\n"
         "    \tfixed Corvane service identity\n"
         "  -upstream-base-url string\n"
         "    \tfixed Corvane Responses base URL\n"
         "  -version\n"
         "    \tprint version\n";
}

}  // namespace relay
