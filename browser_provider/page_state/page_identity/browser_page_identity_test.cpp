#include <gtest/gtest.h>

#include <unordered_set>

#include "browser_provider/page_state/page_identity/browser_document_identity.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"

namespace browser_provider {
namespace {

using Field = BrowserDocumentIdentityField;

TEST(BrowserPageTarget, JSONHasExactlyTheThreeMembersWithAnIntegerTabID) {
  const BrowserPageTarget target{"instance-1", "connection-a", 7};
  const foundation::Json json = target.jsonValue();
  ASSERT_NE(json.ifObject(), nullptr);
  EXPECT_EQ(json.ifObject()->size(), 3u);
  EXPECT_EQ(*json.findString("browserInstanceId"), "instance-1");
  EXPECT_EQ(*json.findString("connectionId"), "connection-a");
  ASSERT_NE(json.find("tabId"), nullptr);
  ASSERT_NE(json.find("tabId")->ifInteger(), nullptr);
  EXPECT_EQ(*json.find("tabId")->ifInteger(), 7);
  EXPECT_EQ(fromJSON(json, foundation::JsonTag<BrowserPageTarget>{}).value(), target);
}

TEST(BrowserPageTarget, TargetsDifferingInAnyFieldAreDistinctKeys) {
  const BrowserPageTarget base{"instance-1", "connection-a", 7};
  const std::unordered_set<BrowserPageTarget> keys{
      base, {"instance-2", "connection-a", 7}, {"instance-1", "connection-b", 7}, {"instance-1", "connection-a", 8}};
  EXPECT_EQ(keys.size(), 4u);
  EXPECT_TRUE(keys.contains(BrowserPageTarget{"instance-1", "connection-a", 7}));
}

TEST(BrowserDocumentIdentity, ChangedFieldsAreListedInFrameLoaderURLOrder) {
  const BrowserPageMainFrame before{"F1", "L1", "https://a.example/"};
  struct Case {
    BrowserPageMainFrame after;
    std::vector<Field> changed;
  };
  const Case cases[] = {
      {{"F1", "L1", "https://a.example/"}, {}},
      {{"F1", "L2", "https://a.example/"}, {Field::loaderID}},
      {{"F1", "L1", "https://b.example/"}, {Field::url}},
      {{"F2", "L2", "https://b.example/"}, {Field::frameID, Field::loaderID, Field::url}},
      {{"F2", "L1", "https://b.example/"}, {Field::frameID, Field::url}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(changedDocumentIdentityFields(before, test.after), test.changed) << test.after.url;
  }
}

}  // namespace
}  // namespace browser_provider
