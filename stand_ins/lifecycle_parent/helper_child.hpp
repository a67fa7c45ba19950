#pragma once
// The lifecycle helper as this parent's child, on pipes, and the report of each thing that happens on
// this program's standard output: one JSON object a line.
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"
#include "platform/child_process.hpp"

namespace stand_in_lifecycle_parent {

// Writes one report line on standard output at once.
void report(const foundation::Json& line);

// The helper started with `arguments` and this program's own environment (the nonces come through it).
platform::ChildProcess startHelper(const std::string& helper, const std::vector<std::string>& arguments);

// Reports how the helper ended, with what it wrote on standard error: {"exit": status} or {"signal": n}.
void reportHelperEnd(platform::ChildProcess& helper);

// The value of `--name` among name/value pairs, or nothing.
std::optional<std::string> option(const std::vector<std::string>& arguments, std::string_view name);
std::string requiredOption(const std::vector<std::string>& arguments, std::string_view name);

// The line's bytes and a line feed, written whole to a blocking or non-blocking descriptor.
void writeLine(int descriptor, std::string_view line);

}  // namespace stand_in_lifecycle_parent
