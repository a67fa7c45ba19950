#include "platform/desktop/window_inventory_queries.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(AssociatedWindows, OwnersFirstThenTheWindowsThatBelongToItAtAnyDepth) {
  struct Case {
    std::string name;
    std::uint32_t window;
    std::map<std::uint32_t, std::uint32_t> transientFor;
    std::vector<std::uint32_t> associated;
  };
  const std::vector<Case> cases = {
      {"a window alone", 1, {}, {1}},
      {"a dialog of a dialog", 1, {{2, 1}, {3, 2}, {4, 9}}, {1, 2, 3}},
      {"the dialog asked about", 3, {{2, 1}, {3, 2}}, {3, 2, 1}},
      {"two dialogs of one window", 1, {{2, 1}, {3, 1}}, {1, 2, 3}},
      {"a cycle of hints", 1, {{1, 2}, {2, 1}}, {1, 2}},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(associatedWindowsOf(testCase.window, testCase.transientFor), testCase.associated) << testCase.name;
  }
}

}  // namespace
}  // namespace platform
