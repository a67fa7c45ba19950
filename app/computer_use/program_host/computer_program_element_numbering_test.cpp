#include "app/computer_use/program_host/computer_program_element_numbering.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

foundation::Json numberingJSON(std::string_view text) { return foundation::readJson(text).value(); }

TEST(ElementNumberingTest, NumbersInDocumentOrderAndKeepsNumbersAcrossObservations) {
  ComputerProgramElementNumbering numbering;
  const auto first = numbering.apply(
      numberingJSON(R"({"elements":[{"id":"0","children":[{"id":"0/1"},{"id":"0/2","elementIndex":40}]}]})"), true);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, numberingJSON(R"({"elements":[{"id":"0","elementIndex":0,"children":[{"id":"0/1","elementIndex":1},
                                      {"id":"0/2","elementIndex":2}]}]})"));
  // A complete observation without 0/1 drops it; when it comes back it gets a new, higher number.
  ASSERT_TRUE(numbering.apply(numberingJSON(R"({"elements":[{"id":"0"},{"id":"0/2"}]})"), true));
  EXPECT_FALSE(numbering.numbers.contains("0/1"));
  const auto again = numbering.apply(numberingJSON(R"({"elements":[{"id":"0/1"},{"id":"0/2"}]})"), false);
  EXPECT_EQ(*again, numberingJSON(R"({"elements":[{"id":"0/1","elementIndex":3},{"id":"0/2","elementIndex":2}]})"));
  // A partial observation keeps the numbers it does not show.
  ASSERT_TRUE(numbering.apply(numberingJSON(R"({"queries":[{"query":"x","matches":[{"id":"9"}]}]})"), false));
  EXPECT_TRUE(numbering.numbers.contains("0"));
  EXPECT_EQ(numbering.numbers.at("9"), 4);
  EXPECT_EQ(numbering.nextNumber, 5);
}

TEST(ElementNumberingTest, ScrollRegionsAreNumberedAfterElements) {
  ComputerProgramElementNumbering numbering;
  const auto numbered = numbering.apply(numberingJSON(R"({"elements":[{"id":"a"}],"scrollRegions":[{"id":"r"}]})"), true);
  EXPECT_EQ(*numbered, numberingJSON(R"({"elements":[{"id":"a","elementIndex":0}],"scrollRegions":[{"id":"r","elementIndex":1}]})"));
}

class ElementNumberingRejectionTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ElementNumberingRejectionTest, FailsWithoutChangingTheNumbering) {
  ComputerProgramElementNumbering numbering;
  ASSERT_TRUE(numbering.apply(numberingJSON(R"({"elements":[{"id":"keep"}]})"), true));
  const auto before = numbering;
  EXPECT_FALSE(numbering.apply(numberingJSON(GetParam()), true));
  EXPECT_EQ(numbering, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ElementNumberingRejectionTest,
                         ::testing::Values(R"([])", R"({"elements":[{"id":"new"},{"id":""}]})", R"({"elements":{}})",
                                           R"({"elements":[1]})", R"({"elements":[{"id":"a","children":{}}]})",
                                           R"({"queries":{}})", R"({"queries":[{}]})", R"({"queries":[{"matches":{}}]})"));

}  // namespace
}  // namespace wayfern
