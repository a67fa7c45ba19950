#include "foundation/text/uuid.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace foundation {
namespace {

TEST(Uuid, TextIsCanonicalUpperCaseAndParsesEitherCase) {
  const auto uuid = Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
  ASSERT_TRUE(uuid);
  EXPECT_EQ(uuid->text(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
  EXPECT_EQ(uuid->lowercaseText(), "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(Uuid::parse(uuid->text()), uuid);
}

TEST(Uuid, ParseRejectsAnythingButTheCanonicalShape) {
  for (const char* text : {"", "0f8fad5bd9cb469fa16570867728950e", "{0f8fad5b-d9cb-469f-a165-70867728950e}",
                           "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b-d9cb-469f-a165-70867728950g",
                           "0f8fad5b_d9cb-469f-a165-70867728950e", "0f8fad5-bd9cb-469f-a165-70867728950e"}) {
    EXPECT_FALSE(Uuid::parse(text)) << text;
  }
}

TEST(Uuid, LowercaseTextIsOnlyTheCanonicalLowerCaseForm) {
  struct Case {
    const char* text;
    bool lowercase;
  };
  for (const auto& [text, lowercase] : {Case{"0f8fad5b-d9cb-469f-a165-70867728950e", true},
                                        Case{"0F8FAD5B-D9CB-469F-A165-70867728950E", false},
                                        Case{"0f8fad5b-d9cb-469f-a165-70867728950E", false},
                                        Case{"0f8fad5bd9cb469fa16570867728950e", false}, Case{"", false}}) {
    EXPECT_EQ(Uuid::isLowercaseText(text), lowercase) << text;
  }
}

TEST(Uuid, RandomIsVersionFourAndDistinct) {
  std::unordered_set<Uuid> seen;
  for (int i = 0; i < 1000; ++i) {
    const Uuid uuid = Uuid::random();
    EXPECT_EQ(uuid.bytes()[6] >> 4, 4);
    EXPECT_EQ(uuid.bytes()[8] >> 6, 2);
    EXPECT_EQ(uuid.text()[14], '4');
    EXPECT_TRUE(seen.insert(uuid).second);
  }
}

}  // namespace
}  // namespace foundation
