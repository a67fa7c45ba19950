// The leak check as a sanitized run makes it at the exit of a program of the tree that links nothing for it
// itself (the run's settings, stacks from frame pointers): what GLib gives up for the life of the process
// passes it, as in every program the sanitized build links, and a block a program of ours drops still
// fails it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/environment.hpp"
#include "platform/sanitizer_environment.hpp"

namespace {

TEST(LeakCheck, PassesWhatGLibGivesUpAndFailsWhatAProgramDrops) {
  const struct {
    const char* leaves;
    bool passes;
  } rows[] = {
      {"glib-quarks", true},
      {"dropped-block", false},
  };
  const foundation::testing::TemporaryDirectory folder;
  for (const auto& row : rows) {
    const auto report = folder.path() / (std::string(row.leaves) + ".log");
    const int error = ::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(error, 0) << report;
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    auto probe = platform::ChildProcess::spawn(foundation::testing::buildPath("CT_SANITIZER_LEAK_PROBE"), {row.leaves},
                                               platform::withSanitizerEnvironment({}), {nothing, nothing, error});
    ::close(error);
    ::close(nothing);
    ASSERT_TRUE(probe) << probe.error().describe();
    // LeakSanitizer walks the whole heap at the exit: seconds on a loaded machine.
    const auto ended = probe->waitForExit(std::chrono::seconds(120));
    ASSERT_TRUE(ended && *ended) << row.leaves << ": the probe did not end";
    const bool clean = **ended == platform::ChildTermination{platform::ChildTermination::Kind::exited, 0};
    EXPECT_EQ(clean, row.passes) << row.leaves << " under ASAN_OPTIONS="
                                 << platform::Environment::process().value("ASAN_OPTIONS").value_or("") << ":\n"
                                 << foundation::testing::readTestFile(report);
  }
}

}  // namespace
