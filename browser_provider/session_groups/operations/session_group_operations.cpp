#include "browser_provider/session_groups/operations/session_group_operations.hpp"

#include <set>

#include "browser_provider/session_groups/operations/session_group_members.hpp"
#include "foundation/crypto/sha256.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Operation = SessionGroupOperation;

constexpr std::size_t kSessionGroupMemberLimit = 256;

std::unexpected<BrowserProgramFailure> responseInvalid(std::string method, std::string evidence) {
  return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid(std::move(method), std::move(evidence)));
}

// An integer member of at least `minimum`.
std::optional<std::int64_t> integerAtLeast(const JsonObject& object, std::string_view key, std::int64_t minimum) {
  const Json* member = findMember(object, key);
  const auto value = member != nullptr ? integerValue(*member) : std::nullopt;
  if (!value || *value < minimum) return std::nullopt;
  return value;
}

struct SessionGroupTab {
  std::int64_t id = 0;
  std::int64_t windowID = 0;
  std::int64_t groupID = -1;  // -1: in no group
};

struct SessionGroup {
  std::int64_t id = 0;
  std::int64_t windowID = 0;
  std::optional<std::string> title;
};

Json tabJSON(const SessionGroupTab& tab) {
  return JsonObject{{"id", tab.id}, {"windowId", tab.windowID}, {"groupId", tab.groupID}};
}

Json groupJSON(const SessionGroup& group) {
  JsonObject object{{"id", group.id}, {"windowId", group.windowID}};
  if (group.title) object.emplace("title", *group.title);
  return object;
}

// One call's run: its connection, whether a changing request may have reached the browser, and the
// group id tabs.group answered.
class SessionGroupCall {
 public:
  SessionGroupCall(const SessionGroupArguments& arguments, const SessionGroupCallInputs& inputs,
                   std::shared_ptr<CorvaneZurireviBrowserConnection> connection)
      : arguments_(arguments), inputs_(inputs), connection_(std::move(connection)) {}

  std::expected<Json, BrowserProgramFailure> run();
  // The acquired connection must still be the one the target gives.
  std::expected<void, BrowserProgramFailure> requireSameConnection();

  bool dispatched() const { return dispatched_; }
  const std::optional<std::int64_t>& returnedGroupID() const { return returnedGroupID_; }

 private:
  // Reads, changes answering a result, and a change answering none (tabs.ungroup).
  enum class CallKind { read, change, changeWithoutResult };
  std::expected<Json, BrowserProgramFailure> extension(std::string_view nameSpace, std::string_view method,
                                                       JsonArray callArguments, CallKind kind = CallKind::read);
  std::expected<SessionGroupTab, BrowserProgramFailure> readTab(std::int64_t tabID);
  std::expected<SessionGroup, BrowserProgramFailure> readGroup(std::int64_t groupID);
  std::expected<Json, BrowserProgramFailure> listGroupTabs();
  std::expected<Json, BrowserProgramFailure> groupTab(const SessionGroupTab& before, Json groupRequest);
  std::expected<Json, BrowserProgramFailure> releaseTab();
  std::expected<Json, BrowserProgramFailure> setTitle();

  const SessionGroupArguments& arguments_;
  const SessionGroupCallInputs& inputs_;
  const std::shared_ptr<CorvaneZurireviBrowserConnection> connection_;
  bool dispatched_ = false;
  std::optional<std::int64_t> returnedGroupID_;
};

std::expected<Json, BrowserProgramFailure> SessionGroupCall::extension(std::string_view nameSpace,
                                                                       std::string_view method, JsonArray callArguments,
                                                                       CallKind kind) {
  JsonObject request{{"namespace", std::string(nameSpace)},
                     {"method", std::string(method)},
                     {"arguments", std::move(callArguments)},
                     {"resultContract", kind == CallKind::changeWithoutResult ? "void" : "required"},
                     {"interruptMethods", JsonArray{}},
                     {"preserveConnectionOnResponseSilence", false}};
  const auto& record = connection_->record();
  const BrowserConnectionBrokerTarget target{record.browserInstanceID, record.connectionID};
  // Once set, the flag stays set for the rest of the call.
  std::function<void()> onDispatched;
  if (kind != CallKind::read) onDispatched = [this] { dispatched_ = true; };
  auto result = inputs_.broker.request("connection.call", target, std::move(request), onDispatched);
  if (!result) return std::unexpected(std::move(result.error()));
  return std::move(*result);
}

std::expected<void, BrowserProgramFailure> SessionGroupCall::requireSameConnection() {
  auto current = inputs_.acquireConnection(arguments_.target);
  if (!current) return std::unexpected(std::move(current.error()));
  if (*current != connection_) return std::unexpected(BrowserProgramFailure::bridgeDisconnected());
  return {};
}

std::expected<SessionGroupTab, BrowserProgramFailure> SessionGroupCall::readTab(std::int64_t tabID) {
  auto answer = extension("tabs", "get", JsonArray{tabID});
  if (!answer) return std::unexpected(std::move(answer.error()));
  const JsonObject* tab = answer->ifObject();
  const auto id = tab != nullptr ? integerAtLeast(*tab, "id", tabID) : std::nullopt;
  const auto windowID = tab != nullptr ? integerAtLeast(*tab, "windowId", 0) : std::nullopt;
  const auto groupID = tab != nullptr ? integerAtLeast(*tab, "groupId", -1) : std::nullopt;
  if (id != tabID || !windowID || !groupID) return responseInvalid("tabs.get", "session-group-tab-identity-invalid");
  return SessionGroupTab{tabID, *windowID, *groupID};
}

std::expected<SessionGroup, BrowserProgramFailure> SessionGroupCall::readGroup(std::int64_t groupID) {
  auto answer = extension("tabGroups", "get", JsonArray{groupID});
  if (!answer) return std::unexpected(std::move(answer.error()));
  const JsonObject* group = answer->ifObject();
  const auto id = group != nullptr ? integerAtLeast(*group, "id", groupID) : std::nullopt;
  const auto windowID = group != nullptr ? integerAtLeast(*group, "windowId", 0) : std::nullopt;
  if (id != groupID || !windowID) return responseInvalid("tabGroups.get", "session-group-identity-invalid");
  SessionGroup read{groupID, *windowID, std::nullopt};
  if (const Json* title = findMember(*group, "title")) {
    if (title->ifString() == nullptr) return responseInvalid("tabGroups.get", "session-group-title-invalid");
    read.title = *title->ifString();
  }
  return read;
}

std::expected<Json, BrowserProgramFailure> SessionGroupCall::listGroupTabs() {
  const std::int64_t groupID = *arguments_.groupID;
  auto answer = extension("tabs", "query", JsonArray{JsonObject{{"groupId", groupID}}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  const JsonArray* tabs = answer->ifArray();
  if (tabs == nullptr || tabs->size() > kSessionGroupMemberLimit) {
    return responseInvalid("tabs.query", "session-group-members-invalid");
  }
  std::set<std::int64_t> seen;
  auto members = decodeSessionGroupMembers(*tabs, seen, groupID);
  if (!members) return std::unexpected(std::move(members.error()));
  return JsonArray(std::make_move_iterator(members->begin()), std::make_move_iterator(members->end()));
}

// tabs.group of the tab, then the tab read again: it must be in the group answered, in its window.
std::expected<Json, BrowserProgramFailure> SessionGroupCall::groupTab(const SessionGroupTab& before,
                                                                      Json groupRequest) {
  if (auto same = requireSameConnection(); !same) return std::unexpected(std::move(same.error()));
  auto answer = extension("tabs", "group", JsonArray{std::move(groupRequest)}, CallKind::change);
  if (!answer) return std::unexpected(std::move(answer.error()));
  const auto groupID = integerValue(*answer);
  const bool isInteger = answer->ifInteger() != nullptr || answer->ifUnsignedInteger() != nullptr;
  const bool joining = arguments_.operation == Operation::joinGroup;
  if (!isInteger || !groupID || *groupID < 0 || (joining && *groupID != *arguments_.groupID)) {
    return responseInvalid("tabs.group", "session-group-result-invalid");
  }
  returnedGroupID_ = *groupID;
  auto after = readTab(before.id);
  if (!after) return std::unexpected(std::move(after.error()));
  if (after->groupID != *groupID || after->windowID != before.windowID) {
    return responseInvalid("tabs.group", "session-group-result-not-confirmed");
  }
  return joining ? Json(*arguments_.groupID) : *answer;
}

std::expected<Json, BrowserProgramFailure> SessionGroupCall::releaseTab() {
  auto tab = readTab(*arguments_.tabID);
  if (!tab) return std::unexpected(std::move(tab.error()));
  auto group = readGroup(*arguments_.groupID);
  if (!group) return std::unexpected(std::move(group.error()));
  if (group->windowID != tab->windowID || tab->groupID != group->id) {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation("sessionGroups source group changed"));
  }
  if (auto same = requireSameConnection(); !same) return std::unexpected(std::move(same.error()));
  if (auto answer = extension("tabs", "ungroup", JsonArray{tab->id}, CallKind::changeWithoutResult); !answer) {
    return std::unexpected(std::move(answer.error()));
  }
  auto after = readTab(tab->id);
  if (!after) return std::unexpected(std::move(after.error()));
  if (after->groupID != -1 || after->windowID != tab->windowID) {
    return responseInvalid("tabs.ungroup", "session-group-release-not-confirmed");
  }
  return JsonObject{};
}

std::expected<Json, BrowserProgramFailure> SessionGroupCall::setTitle() {
  auto before = readGroup(*arguments_.groupID);
  if (!before) return std::unexpected(std::move(before.error()));
  if (auto same = requireSameConnection(); !same) return std::unexpected(std::move(same.error()));
  if (auto answer = extension("tabGroups", "update", JsonArray{before->id, JsonObject{{"title", *arguments_.title}}},
                              CallKind::change);
      !answer) {
    return std::unexpected(std::move(answer.error()));
  }
  auto after = readGroup(before->id);
  if (!after) return std::unexpected(std::move(after.error()));
  if (after->windowID != before->windowID || after->title != arguments_.title) {
    return responseInvalid("tabGroups.update", "session-group-title-not-confirmed");
  }
  return JsonObject{};
}

std::expected<Json, BrowserProgramFailure> SessionGroupCall::run() {
  switch (arguments_.operation) {
    case Operation::readTab: {
      auto tab = readTab(*arguments_.tabID);
      if (!tab) return std::unexpected(std::move(tab.error()));
      return tabJSON(*tab);
    }
    case Operation::readGroup: {
      auto group = readGroup(*arguments_.groupID);
      if (!group) return std::unexpected(std::move(group.error()));
      return groupJSON(*group);
    }
    case Operation::listGroupTabs:
      return listGroupTabs();
    case Operation::createGroup: {
      auto tab = readTab(*arguments_.tabID);
      if (!tab) return std::unexpected(std::move(tab.error()));
      if (tab->windowID != *arguments_.windowID) {
        return std::unexpected(BrowserProgramFailure::workerProtocolViolation("sessionGroups source window changed"));
      }
      return groupTab(*tab, JsonObject{{"createProperties", JsonObject{{"windowId", *arguments_.windowID}}},
                                       {"tabIds", JsonArray{tab->id}}});
    }
    case Operation::joinGroup: {
      auto tab = readTab(*arguments_.tabID);
      if (!tab) return std::unexpected(std::move(tab.error()));
      auto group = readGroup(*arguments_.groupID);
      if (!group) return std::unexpected(std::move(group.error()));
      if (group->windowID != tab->windowID) {
        return std::unexpected(BrowserProgramFailure::workerProtocolViolation("sessionGroups source group changed"));
      }
      return groupTab(*tab, JsonObject{{"groupId", group->id}, {"tabIds", tab->id}});
    }
    case Operation::releaseTab:
      return releaseTab();
    case Operation::setTitle:
      return setTitle();
  }
  return std::unexpected(BrowserProgramFailure::workerProtocolViolation("sessionGroups operation unsupported"));
}

// The failure of a call whose changing request may have reached the browser.
BrowserProgramFailure outcomeUnknown(const BrowserProgramFailure& failure, const Json& arguments,
                                     const SessionGroupArguments& decoded, const SessionGroupCall& call,
                                     const std::string& digest) {
  // A cancellation or an outcome already unknown stays what it is.
  const auto innermost = failure.innermostFailure().kind();
  if (innermost == BrowserProgramFailure::Case::outcomeUnknownAfterDispatch ||
      innermost == BrowserProgramFailure::Case::programCancelled) {
    return failure;
  }
  JsonObject target = *arguments.ifObject();
  if (call.returnedGroupID()) target.insert_or_assign("returnedGroupId", *call.returnedGroupID());
  if (namesTab(decoded.operation)) {
    target.insert_or_assign("tabOwnershipMustBeRetained", true);
    target.insert_or_assign("tabId", *decoded.tabID);
  }
  return failure.asOutcomeUnknownAfterDispatch(
      "browser.sessionGroups." + std::string(foundation::caseName(decoded.operation)), digest, Json(std::move(target)));
}

}  // namespace

std::string sessionGroupOperationDigest(const Json& arguments) {
  const std::string text = encodedData(arguments).value_or(std::string());
  std::string escaped;
  escaped.reserve(text.size());
  // "/" only stands inside strings in compact JSON text, so every one of them is escaped.
  for (const char character : text) {
    if (character == '/') escaped += '\\';
    escaped += character;
  }
  return foundation::sha256Hex(escaped);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeSessionGroups(
    const Json& arguments, const SessionGroupCallInputs& inputs) {
  auto decoded = decodeSessionGroupArguments(arguments, inputs.decodeTarget);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  auto connection = inputs.acquireConnection(decoded->target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  const std::string digest = sessionGroupOperationDigest(arguments);

  SessionGroupCall call(*decoded, inputs, std::move(*connection));
  auto value = call.run();
  if (value) {
    if (auto same = call.requireSameConnection(); !same) value = std::unexpected(std::move(same.error()));
  }
  if (!value) {
    if (!call.dispatched()) return std::unexpected(std::move(value.error()));
    return std::unexpected(outcomeUnknown(value.error(), arguments, *decoded, call, digest));
  }
  return BrowserProgramJSONValue(
      JsonObject{{"status", "succeeded"},
                 {"target", JsonObject{{"browserInstanceId", decoded->target.browserInstanceID},
                                       {"connectionId", decoded->target.connectionID}}},
                 {"value", std::move(*value)},
                 {"decisionRequired", false}});
}

}  // namespace browser_provider
