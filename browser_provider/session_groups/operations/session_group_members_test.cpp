#include "browser_provider/session_groups/operations/session_group_members.hpp"

#include <gtest/gtest.h>

namespace browser_provider {
namespace {
namespace session_group_member_tests {

using foundation::Json;
using foundation::JsonObject;

constexpr std::uint64_t kLargestID = 9'223'372'036'854'775'807ULL;

JsonObject tab(Json id, Json group = 7, Json window = 1) {
  return {{"id", std::move(id)}, {"groupId", std::move(group)}, {"windowId", std::move(window)}, {"title", "t"}};
}

Json member(std::int64_t id, std::int64_t window = 1) {
  return JsonObject{{"id", id}, {"groupId", 7}, {"windowId", window}};
}

TEST(SessionGroupMembers, EveryTabMustBeADistinctWellFormedMemberOfTheGroup) {
  const auto invalid = BrowserProgramFailure::zurireviResponseInvalid("tabs.query", "session-group-members-invalid");
  const struct {
    std::string_view name;
    std::vector<Json> answer;
    std::expected<std::vector<BrowserProgramJSONValue>, BrowserProgramFailure> members;
  } cases[] = {
      {"empty", {}, std::vector<BrowserProgramJSONValue>{}},
      {"three, other members dropped",
       {tab(3), tab(0, 7, 0), tab(kLargestID, 7, kLargestID)},
       std::vector<BrowserProgramJSONValue>{
           member(3), member(0, 0), member(std::int64_t{9'223'372'036'854'775'807}, 9'223'372'036'854'775'807)}},
      {"same id signed and unsigned", {tab(3), tab(std::uint64_t{3})}, std::unexpected(invalid)},
      {"another group", {tab(3), tab(4, 8)}, std::unexpected(invalid)},
      {"negative id", {tab(-1)}, std::unexpected(invalid)},
      {"id above the signed range", {tab(kLargestID + 1)}, std::unexpected(invalid)},
      {"whole window id as a number", {tab(3, 7, 1.0)}, std::unexpected(invalid)},
      {"group id as text", {tab(3, "7")}, std::unexpected(invalid)},
      {"empty object", {JsonObject{}}, std::unexpected(invalid)},
      {"not an object", {Json(3)}, std::unexpected(invalid)},
      {"third one bad", {tab(1), tab(2), tab(3, 7, -1)}, std::unexpected(invalid)},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    std::set<std::int64_t> seen;
    EXPECT_EQ(decodeSessionGroupMembers(rule.answer, seen, 7), rule.members);
  }
}

}  // namespace session_group_member_tests
}  // namespace
}  // namespace browser_provider
