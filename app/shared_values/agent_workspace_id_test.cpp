#include "app/shared_values/agent_workspace_id.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace wayfern {
namespace {

TEST(AgentWorkspaceID, NamesItsDirectoryWithTheLowerCaseUuid) {
  const AgentWorkspaceID id{*foundation::Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E")};
  EXPECT_EQ(id.directoryName(), "0f8fad5b-d9cb-469f-a165-70867728950e");
}

TEST(AgentWorkspaceID, EqualityAndHashingGoByTheUuid) {
  const AgentWorkspaceID upper{*foundation::Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E")};
  const AgentWorkspaceID lower{*foundation::Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e")};
  const AgentWorkspaceID other{foundation::Uuid::random()};
  EXPECT_EQ(upper, lower);
  EXPECT_NE(upper, other);
  const std::unordered_set<AgentWorkspaceID> set{upper, lower, other};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_TRUE(set.contains(lower));
}

}  // namespace
}  // namespace wayfern
