#include "stand_ins/app_server/invocation.hpp"

#include "foundation/json/json_text.hpp"

namespace stand_in {

std::expected<CommandLine, CommandLineFailure> parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine commandLine;
  for (std::size_t index = 1; index < arguments.size(); ++index) {
    if (arguments[index] == "--version") {
      commandLine.version = true;
    } else if (arguments[index] == "--scenario") {
      if (index + 1 == arguments.size()) return std::unexpected(CommandLineFailure{"--scenario needs a path"});
      commandLine.scenarioPath = arguments[++index];
    }
  }
  return commandLine;
}

Environment environmentFromEntries(const char* const* entries) {
  Environment environment;
  for (; entries != nullptr && *entries != nullptr; ++entries) {
    const std::string entry(*entries);
    const auto separator = entry.find('=');
    if (separator == std::string::npos) {
      environment.emplace(entry, "");
    } else {
      environment.emplace(entry.substr(0, separator), entry.substr(separator + 1));
    }
  }
  return environment;
}

std::string launchRecordJSON(const Invocation& invocation, long processID) {
  foundation::JsonArray argv(invocation.arguments.begin(), invocation.arguments.end());
  foundation::JsonObject environment;
  for (const auto& [name, value] : invocation.environment) environment.emplace(name, value);
  const foundation::Json record(foundation::JsonObject{
      {"argv", std::move(argv)}, {"environment", std::move(environment)}, {"pid", processID}});
  // Strings and integers always encode.
  return *foundation::writeJson(record) + "\n";
}

}  // namespace stand_in
