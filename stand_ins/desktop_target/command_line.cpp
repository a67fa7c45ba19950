#include "stand_ins/desktop_target/command_line.hpp"

#include <charconv>
#include <sstream>

namespace stand_in {

std::string TargetCommand::rest(std::size_t skip) const {
  std::string joined;
  for (std::size_t index = skip; index < words.size(); ++index) {
    if (!joined.empty()) joined += ' ';
    joined += words[index];
  }
  return joined;
}

std::optional<TargetCommand> parseTargetCommand(const std::string& line) {
  std::istringstream stream(line);
  TargetCommand command;
  if (!(stream >> command.verb)) return std::nullopt;
  for (std::string word; stream >> word;) command.words.push_back(word);
  return command;
}

std::optional<int> integerWord(const std::string& word) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

}  // namespace stand_in
