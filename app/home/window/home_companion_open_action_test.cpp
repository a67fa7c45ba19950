#include "app/home/window/home_companion_open_action.hpp"

#include <gtest/gtest.h>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"

namespace wayfern {
namespace {

class CountingCompanionOpening final : public HomeCompanionOpening {
 public:
  void openCompanion(std::function<void(std::optional<HomeCompanionOpenRefusal>)>) override { ++opens; }
  int opens = 0;
};

std::string homeOpenEventLine(const testing::LoggedEvent& event) {
  std::string line = event.name;
  for (const auto* name : {"surface", "reason"}) {
    if (const auto value = event.parameters.find(name); value != event.parameters.end() && value->second.ifString()) {
      line += std::string(" ") + name + "=" + *value->second.ifString();
    }
  }
  return line;
}

TEST(HomeCompanionOpenAction, OpensThroughTheCompanionsOrReportsTheOpenAsBlocked) {
  testing::ScopedRecordingClient analytics;
  const auto opening = std::make_shared<CountingCompanionOpening>();
  homeCompanionOpenAction(opening)();
  homeCompanionOpenAction(nullptr)();
  EXPECT_EQ(opening->opens, 1);
  std::vector<std::string> lines;
  for (const auto& event : analytics->callsOf<testing::LoggedEvent>()) lines.push_back(homeOpenEventLine(event));
  EXPECT_EQ(lines, (std::vector<std::string>{"companion_open_requested surface=home",
                                             "companion_open_blocked surface=home reason=controller_unavailable"}));
}

}  // namespace
}  // namespace wayfern
