#pragma once
// For the personal instructions tests: a shell script run to its end as another program, the way a
// person's editor or script changes the agent home's files behind the application's back.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"

namespace wayfern::testing {

// `arguments` become the script's "$1", "$2"...
inline void runInAnotherProgram(const std::string& script, const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> argv{"-c", script, "sh"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto child = platform::ChildProcess::spawn("/bin/sh", argv, {"PATH=/usr/bin:/bin"});
  ASSERT_TRUE(child.has_value()) << child.error().describe();
  const auto ended = child->waitForExit(foundation::testing::kWaitLimit);
  ASSERT_TRUE(ended.has_value() && ended->has_value()) << "the other program did not end";
}

// Writes `text` to `file` from another process.
inline void writeInAnotherProgram(const std::filesystem::path& file, const std::string& text) {
  runInAnotherProgram("printf '%s' \"$1\" > \"$2\"", {text, file.string()});
}

}  // namespace wayfern::testing
