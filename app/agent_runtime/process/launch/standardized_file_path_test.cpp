#include "app/agent_runtime/process/launch/standardized_file_path.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(StandardizedFilePath, RemovesDotSegmentsAndResolvesParentSegmentsLexically) {
  struct Case {
    const char* path;
    const char* standardized;
  };
  const Case cases[] = {
      {"/home/user/.vaded", "/home/user/.vaded"},
      {"/home/user/./.vaded", "/home/user/.vaded"},
      {"/home/user/.vaded/.", "/home/user/.vaded"},
      {"/home/user/.vaded/", "/home/user/.vaded"},
      {"/home//user/.vaded", "/home/user/.vaded"},
      {"/home/user/other/../.vaded", "/home/user/.vaded"},
      {"/home/user/.vaded/a/b/../..", "/home/user/.vaded"},
      {"/../home", "/home"},
      {"/", "/"},
      {"/..", "/"},
      {"relative/./home", "relative/home"},
      {"../home/x/..", "../home"},
      {"a/../..", ".."},
      {"", ""},
      {"/home/user/...", "/home/user/..."},  // three dots name a directory
  };
  for (const Case& example : cases) {
    EXPECT_EQ(standardizedFilePath(example.path), example.standardized) << example.path;
  }
}

}  // namespace
}  // namespace wayfern
