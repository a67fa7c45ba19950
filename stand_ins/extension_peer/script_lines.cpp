#include "stand_ins/extension_peer/script_lines.hpp"

#include <cstdio>
#include <fstream>

#include "foundation/json/json_text.hpp"
#include "foundation/text/hex_digit.hpp"

namespace extension_peer {

std::optional<std::vector<ScriptStep>> readScript(const std::filesystem::path& file) {
  std::ifstream input(file);
  if (!input) return std::nullopt;
  std::vector<ScriptStep> steps;
  for (std::string line; std::getline(input, line);) {
    if (line.empty() || line[0] == '#') continue;
    auto [word, rest] = firstWord(line);
    steps.push_back({std::move(word), std::move(rest)});
  }
  return steps;
}

std::pair<std::string, std::string> firstWord(const std::string& text) {
  const auto end = text.find(' ');
  if (end == std::string::npos) return {text, ""};
  return {text.substr(0, end), text.substr(end + 1)};
}

std::optional<foundation::Json> jsonOf(const std::string& text) {
  auto value = foundation::readJson(text, {.maximumDepth = 512, .duplicateMembers = foundation::DuplicateMemberPolicy::keepLast});
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::string compact(const foundation::Json& value) { return foundation::writeJson(value).value_or(""); }

foundation::JsonObject withMembers(foundation::JsonObject object, const std::string& changes) {
  if (changes.empty()) return object;
  const auto parsed = jsonOf(changes);
  if (!parsed || parsed->ifObject() == nullptr) return object;
  for (const auto& [name, value] : *parsed->ifObject()) {
    if (value.isNull()) {
      object.erase(name);
    } else {
      object[name] = value;
    }
  }
  return object;
}

void printLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::optional<std::string> bytesOfHex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t at = 0; at < hex.size(); at += 2) {
    const int high = foundation::text::hexDigitValue(static_cast<unsigned char>(hex[at]));
    const int low = foundation::text::hexDigitValue(static_cast<unsigned char>(hex[at + 1]));
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

}  // namespace extension_peer
