#include "platform/sanitizer_environment.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace platform {
namespace {

TEST(WorkerSanitizerEntries, BoundTheQuarantineUnlessTheSettingsSizeItAndPassTheRestAsTheyAre) {
  const struct {
    const char* name;
    std::map<std::string, std::string, std::less<>> variables;
    std::vector<std::string> entries;
  } rows[] = {
      {"no settings: the worker's own defaults but the quarantine", {}, {"ASAN_OPTIONS=quarantine_size_mb=64"}},
      {"empty address options", {{"ASAN_OPTIONS", ""}}, {"ASAN_OPTIONS=quarantine_size_mb=64"}},
      {"the suite's settings",
       {{"ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1"},
        {"LSAN_OPTIONS", "suppressions=/s/lsan.supp"},
        {"UBSAN_OPTIONS", "halt_on_error=1"},
        {"GDK_DEBUG", "gl-disable"},
        {"GDK_BACKEND", "x11"}},
       {"ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=64", "LSAN_OPTIONS=suppressions=/s/lsan.supp",
        "UBSAN_OPTIONS=halt_on_error=1", "GDK_DEBUG=gl-disable"}},
      {"a size chosen by whoever runs the tests is kept",
       {{"ASAN_OPTIONS", "quarantine_size_mb=8:detect_leaks=1"}},
       {"ASAN_OPTIONS=quarantine_size_mb=8:detect_leaks=1"}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(workerSanitizerEntries(Environment::of(row.variables)), row.entries) << row.name;
  }
}

}  // namespace
}  // namespace platform
