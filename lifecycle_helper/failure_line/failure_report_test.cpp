#include "lifecycle_helper/failure_line/failure_report.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace lifecycle_helper {
namespace {

TEST(FailureReport, WritesTheCodeOrFailedInOneLine) {
  const struct {
    std::string code;
    std::string line;
  } cases[] = {
      {"argumentsInvalid", "corvane-talvo-lifecycle:argumentsInvalid\n"},
      {std::string(256, 'c'), "corvane-talvo-lifecycle:" + std::string(256, 'c') + "\n"},
      {std::string(257, 'c'), "corvane-talvo-lifecycle:failed\n"},
      {"two\nlines", "corvane-talvo-lifecycle:failed\n"},
      {"", "corvane-talvo-lifecycle:failed\n"},
  };
  for (const auto& testCase : cases) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    reportFailure(testCase.code, ends[1]);
    ::close(ends[1]);
    std::string written(1024, '\0');
    const ssize_t length = ::read(ends[0], written.data(), written.size());
    ::close(ends[0]);
    written.resize(static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    EXPECT_EQ(written, testCase.line) << testCase.code;
  }
}

}  // namespace
}  // namespace lifecycle_helper
