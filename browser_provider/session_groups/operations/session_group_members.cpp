#include "browser_provider/session_groups/operations/session_group_members.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonObject;

// A signed or unsigned JSON integer from 0 to 2^63 - 1; a whole double is no integer here.
std::optional<std::int64_t> memberIdentifier(const JsonObject& tab, std::string_view key) {
  const Json* member = foundation::findMember(tab, key);
  const auto value = member != nullptr ? integerValue(*member) : std::nullopt;
  if (!value || *value < 0) return std::nullopt;
  return value;
}

}  // namespace

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> decodeSessionGroupMember(
    const Json& element, std::set<std::int64_t>& seenTabIDs, std::int64_t groupID) {
  const JsonObject* tab = element.ifObject();
  const Json* group = tab != nullptr ? foundation::findMember(*tab, "groupId") : nullptr;
  const auto id = tab != nullptr ? memberIdentifier(*tab, "id") : std::nullopt;
  const auto windowID = tab != nullptr ? memberIdentifier(*tab, "windowId") : std::nullopt;
  const auto memberGroup = group != nullptr ? integerValue(*group) : std::nullopt;
  if (!id || !windowID || memberGroup != groupID || !seenTabIDs.insert(*id).second) {
    return std::unexpected(
        BrowserProgramFailure::zurireviResponseInvalid("tabs.query", "session-group-members-invalid"));
  }
  return BrowserProgramJSONValue(JsonObject{{"id", *id}, {"groupId", groupID}, {"windowId", *windowID}});
}

std::expected<std::vector<BrowserProgramJSONValue>, BrowserProgramFailure> decodeSessionGroupMembers(
    const std::vector<Json>& elements, std::set<std::int64_t>& seenTabIDs, std::int64_t groupID) {
  std::vector<BrowserProgramJSONValue> members;
  members.reserve(elements.size());
  for (const Json& element : elements) {
    auto member = decodeSessionGroupMember(element, seenTabIDs, groupID);
    if (!member) return std::unexpected(std::move(member.error()));
    members.push_back(std::move(*member));
  }
  return members;
}

}  // namespace browser_provider
