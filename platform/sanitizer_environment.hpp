#pragma once
// The sanitizer settings of this process as environment entries for a child started with an environment
// of its own, so that the child reads the same options and suppressions. Only sanitized builds pass them;
// other builds give a child nothing of ours.
#include <string>
#include <vector>

namespace platform {

// `environment` ("NAME=value" entries) with, in sanitized builds, each sanitizer variable this process has.
std::vector<std::string> withSanitizerEnvironment(std::vector<std::string> environment);

}  // namespace platform
