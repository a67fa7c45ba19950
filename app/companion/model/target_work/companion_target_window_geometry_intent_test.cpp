#include "app/companion/model/target_work/companion_target_window_geometry_intent.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "app/companion/model/target_work/companion_target_window_operation_id.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/json/tagged_variant.hpp"

namespace wayfern {
namespace companion_target_window_geometry_intent_test {

using Intent = CompanionTargetWindowGeometryIntent;
using Kind = foundation::DecodingFailure::Kind;

TEST(CompanionTargetWindowGeometryIntent, WritesOneEmptyCaseObjectPerIntent) {
  const struct {
    Intent intent;
    std::string_view json;
  } cases[] = {
      {Intent::reserveWidth, R"({"reserveWidth":{}})"},
      {Intent::reservePosition, R"({"reservePosition":{}})"},
      {Intent::restoreWidth, R"({"restoreWidth":{}})"},
      {Intent::restorePosition, R"({"restorePosition":{}})"},
      {Intent::moveWindowGroup, R"({"moveWindowGroup":{}})"},
  };
  for (const auto& [intent, json] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(*foundation::writeJson(toJSON(intent)), json);
    EXPECT_EQ(foundation::decodeJSON<Intent>(toJSON(intent)), intent);
  }
}

TEST(CompanionTargetWindowGeometryIntent, ReadsTheOneRecognisedMemberAndRefusesAnyOtherCount) {
  const struct {
    std::string_view json;
    std::optional<Intent> intent;
    std::optional<Kind> kind;
    std::string_view description;
  } cases[] = {
      {R"({"restoreWidth":{"width":3,"note":"ignored"}})", Intent::restoreWidth, {}, {}},
      {R"({"shrink":{},"moveWindowGroup":{},"extra":null})", Intent::moveWindowGroup, {}, {}},
      {R"({})", {}, Kind::typeMismatch, foundation::kTaggedVariantKeyCountMessage},
      {R"({"reserveWidth":{},"restoreWidth":{}})", {}, Kind::typeMismatch, foundation::kTaggedVariantKeyCountMessage},
      {R"({"ReserveWidth":{},"width":{}})", {}, Kind::typeMismatch, foundation::kTaggedVariantKeyCountMessage},
      {R"({"reserveWidth":null})", {}, Kind::typeMismatch, {}},
      {R"({"reserveWidth":[]})", {}, Kind::typeMismatch, {}},
      {R"("reserveWidth")", {}, Kind::typeMismatch, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto decoded = foundation::decodeJSON<Intent>(*foundation::readJson(c.json));
    if (c.intent) {
      EXPECT_EQ(decoded, *c.intent);
      continue;
    }
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, *c.kind);
    if (!c.description.empty()) {
      EXPECT_EQ(decoded.error().description, c.description);
    }
  }
}

TEST(CompanionTargetWindowOperationID, IsItsUpperCaseUuidUnderRawValue) {
  const CompanionTargetWindowOperationID id{*foundation::Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E")};
  EXPECT_EQ(*foundation::writeJson(toJSON(id)), R"({"rawValue":"0F8FAD5B-D9CB-469F-A165-70867728950E"})");
  EXPECT_EQ(foundation::decodeJSON<CompanionTargetWindowOperationID>(
                *foundation::readJson(R"({"rawValue":"0f8fad5b-d9cb-469f-a165-70867728950e"})")),
            id);
  auto missing = foundation::decodeJSON<CompanionTargetWindowOperationID>(*foundation::readJson(R"({"id":"x"})"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Kind::keyNotFound);
}

}  // namespace companion_target_window_geometry_intent_test
}  // namespace wayfern
