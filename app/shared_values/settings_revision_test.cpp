#include "app/shared_values/settings_revision.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

TEST(SettingsRevision, AdvancesByOneUntilTheLargestValue) {
  for (std::uint64_t value : {std::uint64_t{0}, std::uint64_t{41}, std::uint64_t{1} << 63, kLargest - 1}) {
    EXPECT_EQ(SettingsRevision{value}.advanced(), SettingsRevision{value + 1}) << value;
  }
  const auto exhausted = SettingsRevision{kLargest}.advanced();
  ASSERT_FALSE(exhausted);
  EXPECT_EQ(exhausted.error(), SettingsStoreFailure::revisionExhausted());
  EXPECT_EQ(exhausted.error().code(), "settingsRevisionExhausted");
}

TEST(SettingsRevision, WrittenAsARawValueObjectOverTheWholeUnsignedRange) {
  struct Case {
    std::uint64_t value;
    std::string text;
  };
  const Case cases[] = {
      {0, R"({"rawValue":0})"},
      {5, R"({"rawValue":5})"},
      {9223372036854775807u, R"({"rawValue":9223372036854775807})"},
      {9223372036854775808u, R"({"rawValue":9223372036854775808})"},
      {kLargest, R"({"rawValue":18446744073709551615})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(*foundation::writeJson(toJSON(SettingsRevision{c.value})), c.text);
    EXPECT_EQ(foundation::decodeJSON<SettingsRevision>(*foundation::readJson(c.text)), SettingsRevision{c.value}) << c.text;
  }
}

TEST(SettingsRevision, RefusesOtherForms) {
  for (const char* text : {"5", R"({"rawValue":-1})", R"({"rawValue":5.0})", R"({"rawValue":"5"})",
                           R"({"rawValue":18446744073709551616})", R"({"value":5})", R"({"rawValue":null})"}) {
    const auto json = foundation::readJson(text);
    ASSERT_TRUE(json) << text;
    EXPECT_FALSE(foundation::decodeJSON<SettingsRevision>(*json)) << text;
  }
}

TEST(SettingsRevision, OrderedAndHashedByValue) {
  const SettingsRevision low{1};
  const SettingsRevision high{kLargest};
  EXPECT_LT(low, high);
  EXPECT_LE(low, low);
  EXPECT_GT(high, low);
  EXPECT_GE(high, high);
  EXPECT_EQ(std::hash<SettingsRevision>{}(SettingsRevision{7}), std::hash<SettingsRevision>{}(SettingsRevision{7}));
}

}  // namespace
}  // namespace wayfern
