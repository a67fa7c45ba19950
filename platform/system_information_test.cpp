#include "platform/system_information.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/call_stack.hpp"

namespace platform {
namespace {

TEST(SystemInformation, ReadsThisMachine) {
  EXPECT_GE(processorCount(), 1u);
  EXPECT_GT(physicalMemoryBytes(), 0u);
  const double before = systemUptimeSeconds();
  EXPECT_GT(before, 0);
  EXPECT_GE(systemUptimeSeconds(), before);
  EXPECT_FALSE(currentLocaleIdentifier().empty());
  EXPECT_FALSE(currentTimeZoneIdentifier().empty());
}

TEST(SystemInformation, TheTimeZoneFollowsTheSystemAtEachCall) {
  const char* saved = std::getenv("TZ");
  const std::string savedValue = saved ? saved : "";
  ::setenv("TZ", "Asia/Kolkata", 1);
  const std::string first = currentTimeZoneIdentifier();
  ::setenv("TZ", "America/Sao_Paulo", 1);
  const std::string second = currentTimeZoneIdentifier();
  if (saved) {
    ::setenv("TZ", savedValue.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  EXPECT_EQ(first, "Asia/Kolkata");
  EXPECT_EQ(second, "America/Sao_Paulo");
}

[[gnu::noinline]] std::vector<std::uintptr_t> captureFromHere(std::size_t maximum) {
  auto addresses = captureReturnAddresses(maximum);
  // Keeps the call above from becoming a tail call, which would take this frame off the stack.
  if (std::getenv("CORVANE_TALVO_NEVER_SET") != nullptr) addresses.clear();
  return addresses;
}

TEST(CallStack, StartsInTheCallerAndKeepsAtMostTheMaximum) {
  const auto addresses = captureFromHere(3);
  ASSERT_EQ(addresses.size(), 3u);
  const auto caller = reinterpret_cast<std::uintptr_t>(&captureFromHere);
  // The first return address lies inside the function that asked, a little after its start.
  EXPECT_GT(addresses[0], caller);
  EXPECT_LT(addresses[0], caller + 4096);
  EXPECT_LE(captureFromHere(1000).size(), 1000u);
}

}  // namespace
}  // namespace platform
