#include "app/computer_use/request_model/computer_listing_arguments.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using wayfern::testing::text;

TEST(ComputerListingArguments, ListWindows) {
  const std::string identifier512(512, 'b');
  const std::pair<std::string, std::string> cases[] = {
      {"[]", R"({"error":"expectedObject"})"},
      {R"({"zeta":1,"alpha":2,"bundleIdentifier":5})", R"({"error":"unknownFields","fields":["alpha","zeta"]})"},
      {R"({"bundleIdentifier":"   "})", R"({"error":"invalidBundleIdentifier"})"},
      {R"({"bundleIdentifier":5})", R"({"error":"invalidBundleIdentifierType"})"},
      {R"({"bundleIdentifier":")" + identifier512 + "b\"}", R"({"error":"invalidBundleIdentifier"})"},
      {R"({"bundleIdentifier":")" + identifier512 + "\"}", "ok"},
      {R"({"includeAuxiliary":"true"})", R"({"error":"invalidIncludeAuxiliaryType"})"},
      {R"({})", "ok"},
  };
  for (const auto& [arguments, expected] : cases) {
    auto decoded = decodeListWindowsArguments(json(arguments));
    EXPECT_EQ(decoded ? std::string("ok") : text(listWindowsArgumentFailureJSON(decoded.error())), expected) << arguments;
  }
  EXPECT_EQ(decodeListWindowsArguments(json("{}")), ComputerListWindowsArguments{});
  EXPECT_EQ(decodeListWindowsArguments(json(R"({"bundleIdentifier":" com.x ","includeAuxiliary":true})")),
            (ComputerListWindowsArguments{" com.x ", true}));
}

TEST(ComputerListingArguments, RelatedWindowsAndApplications) {
  const std::pair<std::string, std::string> related[] = {
      {"{}", R"({"error":"missingWindowId"})"},
      {R"({"windowId":"7"})", R"({"error":"invalidWindowIdType"})"},
      {R"({"windowId":7.0})", R"({"error":"invalidWindowIdType"})"},
      {R"({"windowId":0})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":4294967296})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":4294967295})", "4294967295"},
      {R"({"windowId":1,"x":1})", R"({"error":"unknownFields","fields":["x"]})"},
      {"7", R"({"error":"expectedObject"})"},
  };
  for (const auto& [arguments, expected] : related) {
    auto decoded = decodeListRelatedWindowsArguments(json(arguments));
    EXPECT_EQ(decoded ? std::to_string(*decoded) : text(listRelatedWindowsArgumentFailureJSON(decoded.error())), expected);
  }
  const std::pair<std::string, std::string> applications[] = {
      {"[]", R"({"error":"expectedObject"})"},
      {R"({"b":1,"a":1})", R"({"error":"unknownFields","fields":["a","b"]})"},
      {"{}", "ok"},
  };
  for (const auto& [arguments, expected] : applications) {
    auto decoded = decodeListApplicationsArguments(json(arguments));
    EXPECT_EQ(decoded ? std::string("ok") : text(listApplicationsArgumentFailureJSON(decoded.error())), expected);
  }
}

}  // namespace
}  // namespace wayfern
