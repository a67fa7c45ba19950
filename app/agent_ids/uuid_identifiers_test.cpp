#include "app/agent_ids/uuid_identifiers.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <unordered_set>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Kind = foundation::DecodingFailure::Kind;

constexpr std::string_view kUpperText = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
constexpr std::string_view kLowerText = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";

foundation::Uuid sampleUuid() { return *foundation::Uuid::parse(kUpperText); }

// Both identifiers share the stored form; each test runs for both.
template <class Identifier>
class UuidIdentifier : public ::testing::Test {};
using UuidIdentifierTypes = ::testing::Types<ToolCallID, AgentRuntimeGeneration>;
TYPED_TEST_SUITE(UuidIdentifier, UuidIdentifierTypes);

TYPED_TEST(UuidIdentifier, WritesTheUpperCaseTextAndReadsItBack) {
  const TypeParam id{sampleUuid()};
  EXPECT_EQ(*foundation::writeJson(toJSON(id)), R"({"rawValue":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})");
  EXPECT_EQ(foundation::decodeJSON<TypeParam>(toJSON(id)), id);
  const TypeParam fresh{foundation::Uuid::random()};
  EXPECT_EQ(foundation::decodeJSON<TypeParam>(toJSON(fresh)), fresh);
}

TYPED_TEST(UuidIdentifier, ReadsLowerCaseTextAsTheSameValue) {
  const auto json = foundation::JsonObjectWriter().set("rawValue", std::string(kLowerText)).done();
  EXPECT_EQ(foundation::decodeJSON<TypeParam>(json), TypeParam{sampleUuid()});
}

TYPED_TEST(UuidIdentifier, RejectsAnythingButAnObjectWithAUuidText) {
  const struct {
    std::string_view json;
    Kind kind;
  } cases[] = {
      {R"({})", Kind::keyNotFound},
      {R"({"rawvalue":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})", Kind::keyNotFound},
      {R"({"rawValue":"E621E1F8C36C495A93FC0C247A3E6E5F"})", Kind::dataCorrupted},
      {R"({"rawValue":"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"})", Kind::dataCorrupted},
      {R"({"rawValue":"G621E1F8-C36C-495A-93FC-0C247A3E6E5F"})", Kind::dataCorrupted},
      {R"({"rawValue":""})", Kind::dataCorrupted},
      {R"({"rawValue":7})", Kind::typeMismatch},
      {R"({"rawValue":null})", Kind::valueNotFound},
      {R"("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")", Kind::typeMismatch},
  };
  for (const auto& [json, kind] : cases) {
    SCOPED_TRACE(json);
    const auto decoded = foundation::decodeJSON<TypeParam>(*foundation::readJson(json));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, kind);
  }
}

TYPED_TEST(UuidIdentifier, EqualityAndHashingGoByTheUuid) {
  const TypeParam first{foundation::Uuid::random()};
  const TypeParam second{foundation::Uuid::random()};
  EXPECT_NE(first, second);  // two launches, two generations, however valid both are
  const std::unordered_set<TypeParam> set{first, second, TypeParam{first.rawValue}};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_TRUE(set.contains(TypeParam{first.rawValue}));
}

}  // namespace
}  // namespace wayfern
