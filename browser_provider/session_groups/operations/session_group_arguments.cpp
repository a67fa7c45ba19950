#include "browser_provider/session_groups/operations/session_group_arguments.hpp"

#include "foundation/text/white_space.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using Keys = std::set<std::string, std::less<>>;

constexpr std::int64_t kSessionGroupIntegerMaximum = 9'007'199'254'740'991;

std::unexpected<BrowserProgramFailure> violation(std::string message) {
  return std::unexpected(BrowserProgramFailure::workerProtocolViolation(std::move(message)));
}

// The fields each operation takes besides "operation" and the target.
Keys fieldsOf(SessionGroupOperation operation) {
  switch (operation) {
    case SessionGroupOperation::readTab:
      return {"tabId"};
    case SessionGroupOperation::listGroupTabs:
    case SessionGroupOperation::readGroup:
      return {"groupId"};
    case SessionGroupOperation::createGroup:
      return {"tabId", "windowId"};
    case SessionGroupOperation::joinGroup:
    case SessionGroupOperation::releaseTab:
      return {"tabId", "groupId"};
    case SessionGroupOperation::setTitle:
      return {"groupId", "title"};
  }
  return {};
}

std::expected<std::int64_t, BrowserProgramFailure> decodeSessionGroupInteger(std::string_view key,
                                                                             const foundation::JsonObject& arguments) {
  const Json* member = findMember(arguments, key);
  const bool isInteger =
      member != nullptr && (member->ifInteger() != nullptr || member->ifUnsignedInteger() != nullptr);
  const auto value = isInteger ? integerValue(*member) : std::nullopt;
  if (!value || *value < 0 || *value > kSessionGroupIntegerMaximum) {
    return violation("sessionGroups " + std::string(key) + " invalid");
  }
  return *value;
}

}  // namespace

bool namesTab(SessionGroupOperation operation) {
  return operation == SessionGroupOperation::createGroup || operation == SessionGroupOperation::joinGroup ||
         operation == SessionGroupOperation::releaseTab;
}

std::expected<SessionGroupArguments, BrowserProgramFailure> decodeSessionGroupArguments(
    const Json& arguments, const SessionGroupTargetDecoding& decodeTarget) {
  const auto* object = arguments.ifObject();
  const std::string* name = object != nullptr ? findString(*object, "operation") : nullptr;
  if (object == nullptr || object->empty() || name == nullptr) return violation("sessionGroups operation missing");
  const auto operation = foundation::caseFromName<SessionGroupOperation>(*name);
  if (!operation) return violation("sessionGroups operation unsupported");

  Keys fields = fieldsOf(*operation);
  Keys furtherKeys = fields;
  furtherKeys.insert("operation");
  auto target = decodeTarget(arguments, furtherKeys);
  if (!target) return std::unexpected(std::move(target.error()));
  for (const auto& field : fields) {
    if (!object->contains(field)) return violation("sessionGroups fields invalid");
  }

  SessionGroupArguments decoded{*operation, std::move(*target), {}, {}, {}, {}};
  // Read in this order, so the first bad one is the one reported.
  for (const auto& [key, value] : {std::pair{"tabId", &decoded.tabID}, std::pair{"groupId", &decoded.groupID},
                                   std::pair{"windowId", &decoded.windowID}}) {
    if (!fields.contains(key)) continue;
    auto integer = decodeSessionGroupInteger(key, *object);
    if (!integer) return std::unexpected(std::move(integer.error()));
    *value = *integer;
  }
  if (fields.contains("title")) {
    const std::string* title = findString(*object, "title");
    if (title == nullptr || title->empty() || foundation::text::trimmedWhiteSpace(*title) != *title) {
      return violation("sessionGroups title invalid");
    }
    decoded.title = *title;
  }
  return decoded;
}

}  // namespace browser_provider
