#include "foundation/contract/contract_violation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace foundation {
namespace {

TEST(ContractViolationDeathTest, PrintsWhatWasBrokenThenAborts) {
  EXPECT_DEATH(contractViolation("the stream allows one next() at a time"),
               "^contract violation: the stream allows one next\\(\\) at a time\n$");
  // Only the view's own bytes are printed, though the text behind it goes on.
  EXPECT_DEATH(contractViolation(std::string_view("slot count and more").substr(0, 10)),
               "^contract violation: slot count\n$");
  EXPECT_DEATH(contractViolation(""), "^contract violation: \n$");
}

TEST(ContractViolationDeathTest, RequiresAtLeastOne) {
  constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
  const struct {
    std::int64_t value;
    const char* message;
  } broken[] = {{0, "the slot count must be at least 1, got 0\n$"},
                {-1, "the slot count must be at least 1, got -1\n$"},
                {kLowest, "the slot count must be at least 1, got -9223372036854775808\n$"}};
  for (const auto& c : broken) EXPECT_DEATH(requireAtLeastOne(c.value, "the slot count"), c.message) << c.value;
  for (const std::int64_t value : {std::int64_t{1}, std::int64_t{128}, std::numeric_limits<std::int64_t>::max()}) {
    EXPECT_EQ(requireAtLeastOne(value, "the slot count"), value);
  }
}

}  // namespace
}  // namespace foundation
