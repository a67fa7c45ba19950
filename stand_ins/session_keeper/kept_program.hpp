#pragma once
// For tests: a program run under stand-in-session-keeper, whose parent ends before the program runs or
// when the test kills it.
#include <signal.h>
#include <sys/types.h>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/testing/build_paths.hpp"

namespace stand_ins {

enum class ParentEnd { beforeTheProgramRuns, whenKilled };

inline const char* describe(ParentEnd end) {
  return end == ParentEnd::beforeTheProgramRuns ? "the parent ended before the program ran" : "the parent was killed later";
}

inline const std::string& sessionKeeperPath() { return foundation::testing::buildPath("CT_STAND_IN_SESSION_KEEPER"); }

// The keeper's arguments for running `program` with `arguments`.
inline std::vector<std::string> underSessionKeeper(ParentEnd end, const std::string& program,
                                                   const std::vector<std::string>& arguments) {
  std::vector<std::string> all{end == ParentEnd::beforeTheProgramRuns ? "--parent-ends-first" : "--parent-stays", program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

struct KeptProcesses {
  pid_t parent = 0;
  pid_t program = 0;
};

// The keeper's first line of output, "<parent> <program>".
inline std::optional<KeptProcesses> keptProcesses(const std::optional<std::string>& line) {
  if (!line) return std::nullopt;
  const std::string_view text(*line);
  const auto space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  KeptProcesses ids;
  const auto parsed = [](std::string_view digits, pid_t& id) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    return error == std::errc() && end == digits.data() + digits.size() && id > 1;
  };
  if (!parsed(text.substr(0, space), ids.parent) || !parsed(text.substr(space + 1), ids.program)) return std::nullopt;
  return ids;
}

// The parent lives until killed and ends with the keeper, so its id names no other process meanwhile.
inline bool killKeptParent(const KeptProcesses& ids) { return ::kill(ids.parent, SIGKILL) == 0; }

}  // namespace stand_ins
