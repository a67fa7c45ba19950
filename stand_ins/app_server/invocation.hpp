#pragma once
// How the program was started: its arguments and environment, what it makes of them, and the launch
// record that lets tests check the exact command line and environment.
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace stand_in {

using Environment = std::map<std::string, std::string>;

struct Invocation {
  std::vector<std::string> arguments;  // argv, the program path first
  Environment environment;
};

struct CommandLine {
  bool version = false;
  std::optional<std::string> scenarioPath;
  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

struct CommandLineFailure {
  std::string description;
  friend bool operator==(const CommandLineFailure&, const CommandLineFailure&) = default;
};

// "--version" and "--scenario <path>" are ours; every other argument is accepted and ignored.
std::expected<CommandLine, CommandLineFailure> parseCommandLine(const std::vector<std::string>& arguments);

// "NAME=value" entries as the process receives them; an entry without "=" is a name with an empty value.
Environment environmentFromEntries(const char* const* entries);

// {"argv": [...], "environment": {...}, "pid": N}
std::string launchRecordJSON(const Invocation& invocation, long processID);

}  // namespace stand_in
