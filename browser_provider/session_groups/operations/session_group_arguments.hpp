#pragma once
// The argument object of "browser.sessionGroups": one operation, its fields and the connection target,
// with exactly those keys. Every refusal is a workerProtocolViolation decided before anything is sent.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

FOUNDATION_NAMED_ENUM(SessionGroupOperation, readTab, listGroupTabs, readGroup, createGroup, joinGroup, releaseTab,
                      setTitle)

// Whether the operation names a tab the program must keep track of after an unknown outcome.
bool namesTab(SessionGroupOperation operation);

// The call routing's decoder of a connection target: "browserInstanceId" and "connectionId", and no key
// besides them and `furtherKeys` ("browser connection target arguments invalid" otherwise).
using SessionGroupTargetDecoding = std::function<std::expected<BrowserConnectionBrokerTarget, BrowserProgramFailure>(
    const foundation::Json& arguments, const std::set<std::string, std::less<>>& furtherKeys)>;

struct SessionGroupArguments {
  SessionGroupOperation operation = SessionGroupOperation::readTab;
  BrowserConnectionBrokerTarget target;
  std::optional<std::int64_t> tabID;
  std::optional<std::int64_t> groupID;
  std::optional<std::int64_t> windowID;
  std::optional<std::string> title;
};

// Integers are JSON integers from 0 to 2^53 - 1; a title is not empty and has no white space at its ends.
std::expected<SessionGroupArguments, BrowserProgramFailure> decodeSessionGroupArguments(
    const foundation::Json& arguments, const SessionGroupTargetDecoding& decodeTarget);

}  // namespace browser_provider
