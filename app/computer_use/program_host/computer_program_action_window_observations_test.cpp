#include "app/computer_use/program_host/computer_program_action_window_observations.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

foundation::Json observationJSON(std::string_view text) { return foundation::readJson(text).value(); }

foundation::Json itemValue(const ComputerProgramActionWindowObservations& observations) {
  const auto item = observations.item();
  EXPECT_TRUE(item);
  return item ? observationJSON(item->value()) : foundation::Json();
}

foundation::Json candidateFeedback(int processID, int windowID, const char* changes, bool sameProcess = false) {
  return observationJSON("{\"actionWindowCandidates\":[{\"windowId\":" + std::to_string(windowID) + ",\"pid\":" +
                         std::to_string(processID) + ",\"sameProcess\":" + (sameProcess ? "true" : "false") +
                         ",\"changes\":" + changes + "}],\"note\":\"n\"}");
}

TEST(ActionWindowObservationsTest, MergesReportsOfOneWindowIntoOneRow) {
  ComputerProgramActionWindowObservations observations;
  EXPECT_FALSE(observations.item());
  observations.record(candidateFeedback(530, 4711, R"(["opened"])"), 1);
  observations.record(candidateFeedback(530, 4711, R"(["moved","opened"])"), 2);
  observations.record(candidateFeedback(530, 4711, R"(["titled"])"), 3);
  const auto value = itemValue(observations);
  const auto& rows = *value.find("actionWindowCandidates")->ifArray();
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(*rows[0].find("changes"), observationJSON(R"(["opened","moved","titled"])"));
  EXPECT_EQ(*rows[0].find("lastObservedAfterCall"), foundation::Json(3));
  EXPECT_EQ(*value.find("omittedObservations"), foundation::Json(0));
}

TEST(ActionWindowObservationsTest, BoundsRowsAndNotices) {
  ComputerProgramActionWindowObservations observations;
  for (int window = 1; window <= 33; ++window) observations.record(candidateFeedback(7, window, "[]", window <= 20), window);
  observations.record(candidateFeedback(7, 1, R"(["again"])", true), 34);  // a known row still updates
  for (int notice = 0; notice < 9; ++notice) {
    observations.record(observationJSON("{\"closedWindowIds\":[" + std::to_string(notice) + "]}"), 1);
  }
  observations.record(observationJSON(R"({"closedWindowIds":[0]})"), 1);  // stored once
  const auto value = itemValue(observations);
  const auto& rows = *value.find("actionWindowCandidates")->ifArray();
  ASSERT_EQ(rows.size(), 16U);
  EXPECT_EQ(*rows[0].find("changes"), observationJSON(R"(["again"])"));
  // 1 window past 32, 1 notice past 8, 32 - 16 rows not shown.
  EXPECT_EQ(*value.find("omittedObservations"), foundation::Json(18));
  EXPECT_EQ(value.find("observationNotices")->ifArray()->size(), 8U);
}

TEST(ActionWindowObservationsTest, DropsRowsWhileTheTextIsTooLarge) {
  ComputerProgramActionWindowObservations observations;
  const std::string longChange = "[\"" + std::string(1000, 'x') + "\"]";
  for (int window = 1; window <= 20; ++window) observations.record(candidateFeedback(7, window, longChange.c_str(), true), 1);
  const auto item = observations.item();
  ASSERT_TRUE(item);
  EXPECT_LE(item->value().size(), ComputerProgramActionWindowObservations::kMaximumItemBytes);
  const auto value = observationJSON(item->value());
  const auto shown = value.find("actionWindowCandidates")->ifArray()->size();
  EXPECT_LT(shown, 16U);
  EXPECT_EQ(*value.find("omittedObservations"), foundation::Json(static_cast<std::int64_t>(20 - shown)));
  observations.endCell();
  observations.startExecution();
  EXPECT_FALSE(observations.item());
}

}  // namespace
}  // namespace wayfern
