#include "app/shared_values/companion_activation_id.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <unordered_set>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kUpperText = "0F8FAD5B-D9CB-469F-A165-70867728950E";
constexpr std::string_view kLowerText = "0f8fad5b-d9cb-469f-a165-70867728950e";

CompanionActivationID sample() { return CompanionActivationID{*foundation::Uuid::parse(kUpperText)}; }

TEST(CompanionActivationID, WritesTheUpperCaseTextUnderRawValue) {
  EXPECT_EQ(*foundation::writeJson(toJSON(sample())), R"({"rawValue":"0F8FAD5B-D9CB-469F-A165-70867728950E"})");
}

TEST(CompanionActivationID, ReadsEitherCaseBackToTheSameValue) {
  for (const std::string_view text : {kUpperText, kLowerText}) {
    SCOPED_TRACE(text);
    const auto json = foundation::JsonObjectWriter().set("rawValue", std::string(text)).done();
    EXPECT_EQ(foundation::decodeJSON<CompanionActivationID>(json), sample());
  }
  const CompanionActivationID fresh{foundation::Uuid::random()};
  EXPECT_EQ(foundation::decodeJSON<CompanionActivationID>(toJSON(fresh)), fresh);
}

TEST(CompanionActivationID, RejectsMalformedRecords) {
  using DecodingKind = foundation::DecodingFailure::Kind;
  const struct {
    std::string_view json;
    DecodingKind kind;
  } cases[] = {
      {R"({})", DecodingKind::keyNotFound},
      {R"({"rawValue":"not-a-uuid"})", DecodingKind::dataCorrupted},
      {R"({"rawValue":"0F8FAD5B-D9CB-469F-A165-70867728950"})", DecodingKind::dataCorrupted},
      {R"({"rawValue":7})", DecodingKind::typeMismatch},
      {R"({"rawValue":null})", DecodingKind::valueNotFound},
      {R"("0F8FAD5B-D9CB-469F-A165-70867728950E")", DecodingKind::typeMismatch},
  };
  for (const auto& [text, kind] : cases) {
    SCOPED_TRACE(text);
    const auto decoded = foundation::decodeJSON<CompanionActivationID>(*foundation::readJson(text));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, kind);
  }
}

TEST(CompanionActivationID, EqualityAndHashingGoByTheUuid) {
  const CompanionActivationID other{foundation::Uuid::random()};
  EXPECT_NE(sample(), other);
  const std::unordered_set<CompanionActivationID> set{sample(), other, sample()};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_TRUE(set.contains(CompanionActivationID{*foundation::Uuid::parse(kLowerText)}));
}

}  // namespace
}  // namespace wayfern
