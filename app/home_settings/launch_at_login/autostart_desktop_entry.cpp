#include "app/home_settings/launch_at_login/autostart_desktop_entry.hpp"

#include <vector>

namespace wayfern {
namespace {

constexpr std::string_view kMainGroup = "Desktop Entry";

// A line as a reader of the entry takes it: up to the line feed, less one carriage return before it (as
// GLib reads CRLF files). Any other carriage return stays in the line, where it keeps a group header
// from being one.
struct EntryLine {
  std::string_view text;
  // The line's own end, which a rewrite keeps so that the line reads back the same.
  std::string_view end;
};

std::vector<EntryLine> linesOf(std::string_view text) {
  std::vector<EntryLine> lines;
  while (!text.empty()) {
    const auto feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    std::string_view end = feed == std::string_view::npos ? std::string_view("\n") : text.substr(feed, 1);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
      end = feed == std::string_view::npos ? std::string_view("\r\n") : text.substr(feed - 1, 2);
    }
    lines.push_back({line, end});
    if (feed == std::string_view::npos) break;
    text.remove_prefix(feed + 1);
  }
  return lines;
}

// The white space GLib's key file parser skips at the start of a line and around keys and values (the
// ASCII space set): the entry is read here as the desktop that starts it reads it.
bool isKeyFileSpace(char character) {
  return character == ' ' || character == '\t' || character == '\n' || character == '\v' || character == '\f' ||
         character == '\r';
}

std::string_view withoutLeadingSpace(std::string_view text) {
  while (!text.empty() && isKeyFileSpace(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trimmed(std::string_view text) {
  text = withoutLeadingSpace(text);
  while (!text.empty() && isKeyFileSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The name of a group header line ("[Name]", blanks and tabs allowed after it); none for other lines.
std::optional<std::string_view> groupOf(std::string_view line) {
  line = withoutLeadingSpace(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const auto close = line.find(']');
  if (close == std::string_view::npos || line.find_first_not_of(" \t", close + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  return line.substr(1, close - 1);
}

// The key of a "Key=Value" line; none for comments, blank lines and localised keys ("Name[de]").
std::optional<std::pair<std::string_view, std::string_view>> entryOf(std::string_view line) {
  line = withoutLeadingSpace(line);
  if (line.empty() || line.front() == '#') return std::nullopt;
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = trimmed(line.substr(0, equals));
  if (key.empty() || key.find('[') != std::string_view::npos) return std::nullopt;
  return std::pair{key, trimmed(line.substr(equals + 1))};
}

// The value's own escapes: \s, \n, \t, \r and \\.
std::string unescapedValue(std::string_view value) {
  std::string text;
  for (std::size_t index = 0; index < value.size(); ++index) {
    if (value[index] != '\\' || index + 1 == value.size()) {
      text += value[index];
      continue;
    }
    switch (value[++index]) {
      case 's': text += ' '; break;
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case 'r': text += '\r'; break;
      case '\\': text += '\\'; break;
      default: text += '\\'; text += value[index]; break;
    }
  }
  return text;
}

bool isReservedInQuotes(char character) {
  return character == '"' || character == '`' || character == '$' || character == '\\';
}

}  // namespace

std::optional<std::map<std::string, std::string, std::less<>>> desktopEntryKeys(std::string_view text) {
  std::optional<std::map<std::string, std::string, std::less<>>> keys;
  bool inMainGroup = false;
  for (const auto& line : linesOf(text)) {
    if (const auto group = groupOf(line.text)) {
      inMainGroup = *group == kMainGroup;
      if (inMainGroup && !keys) keys.emplace();
      continue;
    }
    if (!inMainGroup) continue;
    if (const auto entry = entryOf(line.text)) keys->try_emplace(std::string(entry->first), entry->second);
  }
  return keys;
}

std::optional<std::string> execValueForProgram(std::string_view program) {
  std::string quoted = "\"";
  for (const char character : program) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte < 0x20 || byte == 0x7f) return std::nullopt;
    if (isReservedInQuotes(character)) quoted += '\\';
    if (character == '%') quoted += '%';
    quoted += character;
  }
  quoted += '"';
  std::string value;
  for (const char character : quoted) {
    if (character == '\\') value += '\\';
    value += character;
  }
  return value;
}

std::optional<std::string> programOfExecValue(std::string_view value) {
  const std::string command = unescapedValue(value);
  std::size_t index = command.find_first_not_of(' ');
  if (index == std::string::npos) return std::nullopt;
  std::string argument;
  if (command[index] == '"') {
    bool closed = false;
    for (++index; index < command.size(); ++index) {
      if (command[index] == '"') {
        closed = true;
        break;
      }
      if (command[index] == '\\' && index + 1 < command.size()) ++index;
      argument += command[index];
    }
    if (!closed) return std::nullopt;
  } else {
    const auto end = command.find(' ', index);
    argument = command.substr(index, end == std::string::npos ? std::string::npos : end - index);
  }
  std::string program;
  for (std::size_t position = 0; position < argument.size(); ++position) {
    program += argument[position];
    if (argument[position] == '%' && position + 1 < argument.size() && argument[position + 1] == '%') ++position;
  }
  return program;
}

std::optional<std::string> autostartEntryText(std::string_view entry, std::string_view execValue) {
  std::string text;
  bool inMainGroup = false;
  bool sawMainGroup = false;
  for (const auto& line : linesOf(entry)) {
    if (const auto group = groupOf(line.text)) {
      // A repeated main group is the same group to a reader of the entry: its keys count too.
      inMainGroup = *group == kMainGroup;
      text.append(line.text).append(line.end);
      if (inMainGroup && !sawMainGroup) {
        sawMainGroup = true;
        text.append("Exec=").append(execValue).append(line.end);
      }
      continue;
    }
    if (inMainGroup) {
      const auto key = entryOf(line.text);
      if (key && (key->first == "Exec" || key->first == "TryExec" || key->first == "Hidden")) continue;
    }
    text.append(line.text).append(line.end);
  }
  if (!sawMainGroup) return std::nullopt;
  return text;
}

}  // namespace wayfern
