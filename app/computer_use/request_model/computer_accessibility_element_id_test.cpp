#include "app/computer_use/request_model/computer_accessibility_element_id.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/computer_use/request_model/computer_accessibility_fingerprints.hpp"

namespace wayfern {
namespace {

std::string pathOf(int count) {
  std::string path = "0";
  for (int index = 0; index < count; ++index) path += "/" + std::to_string(index);
  return path;
}

TEST(ComputerAccessibilityElementID, ParsesOnlyTheCanonicalTextForm) {
  using Root = ComputerAccessibilityElementID::Root;
  struct Case {
    std::string text;
    std::optional<Root> root;
    std::vector<std::int64_t> indices;
  };
  const Case cases[] = {
      {"0", Root::window, {}},
      {"m", Root::menuBar, {}},
      {"0/0", Root::window, {0}},
      {"0/3/1", Root::window, {3, 1}},
      {"m/12", Root::menuBar, {12}},
      {"0/9223372036854775807", Root::window, {9223372036854775807}},
      {"0/9223372036854775808", std::nullopt, {}},
      {"0/03", std::nullopt, {}},
      {"0/+3", std::nullopt, {}},
      {"0/-1", std::nullopt, {}},
      {"0/-0", std::nullopt, {}},
      {"0/x", std::nullopt, {}},
      {"1/2", std::nullopt, {}},
      {"M/1", std::nullopt, {}},
      {"0//1", std::nullopt, {}},
      {"0/", std::nullopt, {}},
      {"/0", std::nullopt, {}},
      {"", std::nullopt, {}},
      {"0/\xD9\xA3", std::nullopt, {}},  // an Arabic-Indic digit is no decimal piece here
  };
  for (const auto& [text, root, indices] : cases) {
    const auto id = ComputerAccessibilityElementID::parse(text);
    ASSERT_EQ(id.has_value(), root.has_value()) << text;
    if (!id) continue;
    EXPECT_EQ(id->root(), *root) << text;
    EXPECT_EQ(id->childIndices(), indices) << text;
    EXPECT_EQ(id->rawValue(), text);
  }
  EXPECT_TRUE(ComputerAccessibilityElementID::parse(pathOf(64)).has_value());
  EXPECT_FALSE(ComputerAccessibilityElementID::parse(pathOf(65)).has_value());
  EXPECT_EQ(ComputerAccessibilityElementID(ComputerAccessibilityElementID::Root::menuBar, {2, 0}).rawValue(), "m/2/0");
}

TEST(ComputerAccessibilityContentRevision, RawValueIsLowercaseHexOfSixtyFourDigits) {
  const std::string valid(64, 'a');
  EXPECT_TRUE(ComputerAccessibilityContentRevision::parse(valid).has_value());
  EXPECT_TRUE(ComputerAccessibilityContentRevision::parse("0123456789abcdef" + std::string(48, '0')).has_value());
  for (const std::string& text : {std::string(64, 'A'), std::string(63, 'a'), std::string(65, 'a'),
                                  std::string(63, 'a') + "g", std::string()}) {
    EXPECT_FALSE(ComputerAccessibilityContentRevision::parse(text).has_value()) << text;
  }
  EXPECT_EQ(ComputerAccessibilityContentRevision::digesting("").rawValue(),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(ComputerAccessibilityElementSignature::digest(std::string_view("abc")).rawValue(),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace wayfern
