#include <gtest/gtest.h>

#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"

namespace browser_provider {
namespace {

using Entry = BrowserLocatorFrameScope::Entry;

Entry childFrameEntry() { return {"F2", "L2", "F1", 42, "S1", "S0", "A1", "T1"}; }

TEST(BrowserLocatorFrameScope, EntriesCompareOnTheirFrameFieldsOnly) {
  struct Case {
    const char* change;
    Entry other;
    bool equal;
  };
  Entry refreshedSessions = childFrameEntry();
  refreshedSessions.sessionID = "S9";
  refreshedSessions.ownerSessionID.reset();
  refreshedSessions.attachmentID = "A9";
  Entry otherLoader = childFrameEntry();
  otherLoader.loaderID = "L3";
  Entry noParent = childFrameEntry();
  noParent.parentID.reset();
  Entry otherOwner = childFrameEntry();
  otherOwner.ownerBackendNodeID = 43;
  Entry noTarget = childFrameEntry();
  noTarget.targetID.reset();
  const Case cases[] = {
      {"sessions refreshed", refreshedSessions, true},
      {"loader", otherLoader, false},
      {"parent absent", noParent, false},
      {"owner node", otherOwner, false},
      {"target absent", noTarget, false},
  };
  for (const Case& test : cases) EXPECT_EQ(childFrameEntry() == test.other, test.equal) << test.change;
}

TEST(BrowserLocatorFrameScope, JSONHasFiveMembersPerEntryWithAbsentValuesAsNull) {
  const BrowserLocatorFrameScope scope{{{"F1", "L1", {}, {}, {}, {}, {}, {}}, childFrameEntry()}};
  const foundation::Json expected = foundation::JsonArray{
      foundation::JsonObject{{"targetId", nullptr}, {"frameId", "F1"}, {"loaderId", "L1"}, {"parentId", nullptr},
                             {"ownerBackendNodeId", nullptr}},
      foundation::JsonObject{{"targetId", "T1"}, {"frameId", "F2"}, {"loaderId", "L2"}, {"parentId", "F1"},
                             {"ownerBackendNodeId", 42}},
  };
  EXPECT_EQ(scope.jsonValue(), expected);
  EXPECT_EQ(BrowserLocatorFrameScope{}.jsonValue(), foundation::Json(foundation::JsonArray{}));
}

TEST(BrowserLocatorFrameScope, ScopesOfDifferentLengthAreUnequal) {
  const BrowserLocatorFrameScope one{{childFrameEntry()}};
  const BrowserLocatorFrameScope two{{childFrameEntry(), childFrameEntry()}};
  EXPECT_NE(one, two);
  EXPECT_EQ(two, two);
}

}  // namespace
}  // namespace browser_provider
