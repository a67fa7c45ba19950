#include "app/computer_use/native_service/computer_listing_results.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::text;

TEST(ComputerListingResults, Windows) {
  const std::map<std::string, std::string, std::less<>> guidance{{"com.a", "Use the sidebar."}, {"com.z", "Unused."}};
  EXPECT_EQ(text(listWindowsResultJSON({}, false, guidance)), R"({"coordinateSpace":"quartzGlobalTopLeft","windows":[]})");
  const std::vector<ComputerListedWindow> windows = {
      {4, "com.a", 100, std::string("Inbox"), {-0.0, 100.0, 640.5, 480}, true},
      {5, "com.b", 101, std::nullopt, {1, 2, 3, 4}, false},
      {6, "com.b", 101, std::string(""), {1, 2, 3, 4}, false},
  };
  EXPECT_EQ(text(listWindowsResultJSON(windows, true, guidance)),
            R"({"applicationInstructions":{"com.a":"Use the sidebar."},"coordinateSpace":"quartzGlobalTopLeft","truncated":true,"windows":[)"
            R"({"bounds":{"height":480,"width":640.5,"x":0,"y":100},"bundleIdentifier":"com.a","onScreen":true,"title":"Inbox","windowId":4},)"
            R"({"bounds":{"height":4,"width":3,"x":1,"y":2},"bundleIdentifier":"com.b","onScreen":false,"windowId":5},)"
            R"({"bounds":{"height":4,"width":3,"x":1,"y":2},"bundleIdentifier":"com.b","onScreen":false,"title":"","windowId":6}]})");
}

TEST(ComputerListingResults, Applications) {
  EXPECT_EQ(text(listApplicationsResultJSON({{"Mail", "com.mail", 12}}, false)),
            R"({"applications":[{"bundleIdentifier":"com.mail","name":"Mail"}]})");
  EXPECT_EQ(text(listApplicationsResultJSON({}, true)), R"({"applications":[],"truncated":true})");
}

TEST(ComputerListingRecords, FailuresAndRelatedWindows) {
  using Applications = ComputerListApplicationsFailure;
  using Windows = ComputerListWindowsFailure;
  using Related = ComputerListRelatedWindowsFailure;
  Applications record{Applications::Case::windowRecordInvalid, 0, 0};
  Applications metadata{Applications::Case::applicationMetadataUnavailable, 0, 412};
  Windows duplicate{Windows::Case::duplicateWindowID, 1, 3, 42, 0};
  Related limit{Related::Case::relatedWindowLimitExceeded, 0, 0, 65};
  Related changed{Related::Case::surfaceChanged, 9, 0, 0};
  const std::pair<foundation::Json, std::string> cases[] = {
      {record.jsonValue(), R"({"error":"windowRecordInvalid","recordIndex":0})"},
      {metadata.jsonValue(), R"({"error":"applicationMetadataUnavailable","pid":412})"},
      {Applications{}.jsonValue(), R"({"error":"windowEnumerationUnavailable"})"},
      {duplicate.jsonValue(), R"({"duplicateRecordIndex":3,"error":"duplicateWindowId","firstRecordIndex":1,"windowId":42})"},
      {Windows{Windows::Case::applicationIdentityMismatch, 0, 0, 0, -5}.jsonValue(), R"({"error":"applicationIdentityMismatch","pid":-5})"},
      {limit.jsonValue(), R"({"count":65,"error":"relatedWindowLimitExceeded"})"},
      {changed.jsonValue(), R"({"error":"surfaceChanged","windowId":9})"},
      {Related{}.jsonValue(), R"({"error":"relationshipUnavailable"})"},
      {relatedWindowsJSONValue({}, {{8, {1, 2, 3, 4}, ComputerRelatedWindowKind::sheet, std::string("Save")},
                                    {9, {0, 0, 1.5, 1}, ComputerRelatedWindowKind::floatingWindow, std::nullopt}}),
       R"({"windows":[{"bounds":{"height":4,"width":3,"x":1,"y":2},"kind":"sheet","label":"Save","relationship":"candidate","windowId":8},)"
       R"({"bounds":{"height":1,"width":1.5,"x":0,"y":0},"kind":"floatingWindow","relationship":"candidate","windowId":9}]})"},
  };
  for (const auto& [rendered, expected] : cases) EXPECT_EQ(text(rendered), expected);
  EXPECT_EQ(text(boundsJSONValue(-0.0, 10.0, 100.5, 1e300)), R"({"height":1e+300,"width":100.5,"x":0,"y":10})");
}

}  // namespace
}  // namespace wayfern
