#pragma once
// The few rules of the Desktop Entry format the autostart entry needs: reading the keys of the
// [Desktop Entry] group, quoting a program path for Exec, and reading the program an Exec line starts.
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace wayfern {

// The unlocalised keys of the [Desktop Entry] group with their raw values; none without that group.
std::optional<std::map<std::string, std::string, std::less<>>> desktopEntryKeys(std::string_view text);

// The Exec value that starts `program` with no arguments: the path in double quotes, with the
// characters quoting reserves escaped, "%" doubled and the value's own backslash escapes applied.
// Fails for a path holding a control character, which no Exec line can carry.
std::optional<std::string> execValueForProgram(std::string_view program);

// The program an Exec value starts (its first argument, unquoted); none for a malformed value.
std::optional<std::string> programOfExecValue(std::string_view value);

// `entry` with the Exec line replaced by `execValue` and the keys that would keep it from starting as
// it stands (TryExec, Hidden) dropped, every other line kept with its own line end; none without a
// [Desktop Entry] group.
std::optional<std::string> autostartEntryText(std::string_view entry, std::string_view execValue);

}  // namespace wayfern
