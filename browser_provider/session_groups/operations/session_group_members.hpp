#pragma once
// The members of one session group as the extension's tabs.query lists them: each tab reduced to its
// id, group and window. One malformed tab, a tab of another group or an id met twice rejects the whole
// answer, since a partial list would let a program act on tabs it did not mean.
#include <cstdint>
#include <expected>
#include <set>
#include <vector>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// {"id", "groupId", "windowId"} of one listed tab, all three signed integers. "id" and "windowId" are
// JSON integers from 0 to 2^63 - 1, "groupId" equals `groupID`, and "id" is not in `seenTabIDs`, which
// gains it. Else zurireviResponseInvalid "tabs.query" / "session-group-members-invalid".
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> decodeSessionGroupMember(
    const foundation::Json& element, std::set<std::int64_t>& seenTabIDs, std::int64_t groupID);

// The member objects of every element, in order; the first refusal ends the walk and is the answer.
std::expected<std::vector<BrowserProgramJSONValue>, BrowserProgramFailure> decodeSessionGroupMembers(
    const std::vector<foundation::Json>& elements, std::set<std::int64_t>& seenTabIDs, std::int64_t groupID);

}  // namespace browser_provider
