#pragma once
// The stand-in's scripts: one step a line, its word and the rest of the line.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"

namespace extension_peer {

struct ScriptStep {
  std::string word;
  std::string rest;
};

// Nothing when the file cannot be read. Blank lines and lines starting with "#" are left out.
std::optional<std::vector<ScriptStep>> readScript(const std::filesystem::path& file);
// The first blank-separated word of `text`, and the text after it.
std::pair<std::string, std::string> firstWord(const std::string& text);
// The JSON text, or nothing (the stand-in then stops with status 2).
std::optional<foundation::Json> jsonOf(const std::string& text);
std::string compact(const foundation::Json& value);
// `object` with the members of `changes` (a JSON object text, or empty) put over its own.
foundation::JsonObject withMembers(foundation::JsonObject object, const std::string& changes);
void printLine(const std::string& line);
// The bytes that hex text of either case spells, two digits a byte; nothing for other text.
std::optional<std::string> bytesOfHex(const std::string& hex);

}  // namespace extension_peer
