#pragma once
// One command line of the target's protocol: a verb, a window name and the remaining words.
#include <optional>
#include <string>
#include <vector>

namespace stand_in {

struct TargetCommand {
  std::string verb;
  std::vector<std::string> words;
  // The words after the first `skip` joined by single spaces (a title may hold spaces).
  std::string rest(std::size_t skip) const;
};

// nullopt for an empty line.
std::optional<TargetCommand> parseTargetCommand(const std::string& line);
// A decimal integer word, or nullopt.
std::optional<int> integerWord(const std::string& word);

}  // namespace stand_in
