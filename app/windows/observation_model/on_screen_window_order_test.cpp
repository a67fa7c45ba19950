#include "app/windows/observation_model/on_screen_window_order.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "app/windows/observation_model/pointer_and_classification_records.hpp"
#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using OrderingFailure = OnScreenWindowOrderingFailure;
using Field = OnScreenWindowRecordField;

foundation::Json record(const char* overrides = "") {
  std::string text = R"({"windowID":5,"ownerProcessID":77,"bounds":{"x":10,"y":20,"width":300,"height":200},"alpha":1,)"
                     R"("layer":0,"isOnScreen":true)";
  text += overrides;
  text += "}";
  // Later duplicate members win, so an override replaces the default field.
  foundation::JsonReadOptions options;
  options.duplicateMembers = foundation::DuplicateMemberPolicy::keepLast;
  return *foundation::readJson(text, options);
}

foundation::Json without(foundation::Json json, std::initializer_list<Field> fields) {
  for (const Field field : fields) json.ifObject()->erase(std::string(foundation::caseName(field)));
  return json;
}

std::expected<OnScreenWindowOrderSnapshot, OrderingFailure> readList(std::vector<foundation::Json> records) {
  return readOnScreenWindowOrder(foundation::Json(foundation::JsonArray(records.begin(), records.end())),
                                 testing::evidenceOf(WindowEvidenceSource::windowServer));
}

TEST(OnScreenWindowOrder, ValidRecordsBecomeCandidatesFrontToBack) {
  EXPECT_TRUE(readList({})->candidates.empty());
  const auto snapshot = readList({record(), record(R"(,"windowID":4294967295,"alpha":0,"layer":-20)")});
  ASSERT_TRUE(snapshot);
  ASSERT_EQ(snapshot->candidates.size(), 2u);
  EXPECT_EQ(snapshot->candidates[0],
            (OnScreenWindowCandidate{
                {5, 77}, 0, {{10, 20, 300, 200}, WindowCoordinateSpace::windowServerGlobalTopLeft}, 0, true, 1}));
  EXPECT_EQ(snapshot->candidates[1].identity, (WindowIdentity{4294967295u, 77}));
  EXPECT_EQ(snapshot->candidates[1].orderIndex, 1);
  EXPECT_EQ(snapshot->candidates[1].alpha, 0);
  EXPECT_EQ(snapshot->candidates[1].layer, -20);
}

TEST(OnScreenWindowOrder, TheFirstBadFieldEndsTheQuery) {
  struct OrderingCase {
    const char* name;
    foundation::Json answer;
    OrderingFailure expected;
  };
  const OrderingCase cases[] = {
      {"no answer", foundation::Json(), OrderingFailure::queryUnavailable{}},
      {"not a list", record(), OrderingFailure::resultPayloadInvalid{}},
      {"not a record", foundation::Json(foundation::JsonArray{record(), foundation::Json(3)}),
       OrderingFailure::recordPayloadInvalid{1}},
      {"bounds read before opacity",
       foundation::Json(foundation::JsonArray{without(record(), {Field::bounds, Field::alpha})}),
       OrderingFailure::fieldMissing{0, Field::bounds}},
      {"boolean window number", foundation::Json(foundation::JsonArray{record(R"(,"windowID":true)")}),
       OrderingFailure::fieldInvalid{0, Field::windowID}},
      {"fractional process", foundation::Json(foundation::JsonArray{record(R"(,"ownerProcessID":7.5)")}),
       OrderingFailure::fieldInvalid{0, Field::ownerProcessID}},
      {"window number 0", foundation::Json(foundation::JsonArray{record(R"(,"windowID":0)")}),
       OrderingFailure::invalidWindowID{0, 0}},
      {"window number too large", foundation::Json(foundation::JsonArray{record(R"(,"windowID":4294967296)")}),
       OrderingFailure::invalidWindowID{0, 4294967296}},
      {"process 0", foundation::Json(foundation::JsonArray{record(R"(,"ownerProcessID":0)")}),
       OrderingFailure::invalidProcessID{0, 0}},
      {"bounds not a rectangle", foundation::Json(foundation::JsonArray{record(R"(,"bounds":[1,2,3,4])")}),
       OrderingFailure::fieldInvalid{0, Field::bounds}},
      {"opacity 1.5", foundation::Json(foundation::JsonArray{record(R"(,"alpha":1.5)")}),
       OrderingFailure::alphaOutOfRange{0, 1.5}},
      {"opacity a text", foundation::Json(foundation::JsonArray{record(R"(,"alpha":"1")")}),
       OrderingFailure::fieldInvalid{0, Field::alpha}},
      {"on-screen flag a number", foundation::Json(foundation::JsonArray{record(R"(,"isOnScreen":1)")}),
       OrderingFailure::fieldInvalid{0, Field::isOnScreen}},
      {"layer missing", foundation::Json(foundation::JsonArray{without(record(), {Field::layer})}),
       OrderingFailure::fieldMissing{0, Field::layer}},
      {"duplicate", foundation::Json(foundation::JsonArray{record(), record(R"(,"windowID":6)"), record()}),
       OrderingFailure::duplicateIdentity{{5, 77}, 0, 2}},
  };
  for (const auto& [name, answer, expected] : cases) {
    SCOPED_TRACE(name);
    const auto snapshot = readOnScreenWindowOrder(answer, testing::evidenceOf(WindowEvidenceSource::windowServer));
    ASSERT_FALSE(snapshot);
    EXPECT_EQ(snapshot.error(), expected);
  }
}

TEST(OnScreenWindowOrder, NonFiniteNumbersAreRefused) {
  foundation::Json bounds = record();
  (*bounds.ifObject())["bounds"].ifObject()->insert_or_assign(
      "x", foundation::Json(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(readList({bounds}).error(), OrderingFailure(OrderingFailure::nonFiniteBounds{0}));
  foundation::Json alpha = record();
  alpha.ifObject()->insert_or_assign("alpha", foundation::Json(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(readList({alpha}).error(), OrderingFailure(OrderingFailure::nonFiniteAlpha{0}));
}

TEST(WindowClassification, RolesAndControlsClassify) {
  using Occlusion = WindowOcclusionClassification;
  EXPECT_EQ(Occlusion::ofRole("AXWindow", "AXStandardWindow"), Occlusion(Occlusion::ordinaryWindow{}));
  EXPECT_EQ(Occlusion::ofRole("AXWindow", "AXSystemDialog"), Occlusion(Occlusion::dialog{}));
  EXPECT_EQ(Occlusion::ofRole("AXWindow", ""), Occlusion(Occlusion::unknown{}));
  EXPECT_EQ(Occlusion::ofRole("AXSheet", "AXStandardWindow"), Occlusion(Occlusion::sheet{}));
  EXPECT_EQ(Occlusion::ofRole("AXMenu", ""), Occlusion(Occlusion::menu{}));
  using Outcome = WindowStandardControlClassificationOutcome;
  EXPECT_NE(Outcome(Outcome::controls{}), Outcome(Outcome::notAccessibilityTopLevelWindow{}));
  EXPECT_EQ(Outcome(Outcome::controls{{WindowStandardControl::zoom, WindowStandardControl::close}}),
            Outcome(Outcome::controls{{WindowStandardControl::close, WindowStandardControl::zoom}}));
}

}  // namespace
}  // namespace wayfern
