#include "app/computer_use/program_host/computer_program_cell_output.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

// The receipt counts in words that agree with the count: "1 native call", never "1 native calls".
TEST(ComputerProgramReceiptTest, CountsReadAsOneOrMany) {
  const struct {
    bool completed;
    std::int64_t nativeCalls;
    std::int64_t completedActions;
    std::string counts;
  } cases[] = {
      {true, 2, 1, "Computer program completed; 2 native calls, 1 action call returned"},
      {false, 1, 0, "Computer program stopped; 1 native call, 0 action calls returned"},
      {true, 11, 11, "Computer program completed; 11 native calls, 11 action calls returned"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComputerProgramAnswerTexts::receipt(c.completed, c.nativeCalls, c.completedActions),
              c.counts +
                  " without a native error. Target content and task completion are not established by this receipt.");
  }
}

}  // namespace
}  // namespace wayfern
