#include "app/computer_use/request_model/computer_read_accessibility_request.hpp"

#include <algorithm>
#include <set>

#include "app/computer_use/request_model/computer_argument_checks.hpp"

namespace wayfern {

using ReadFailure = ComputerReadAccessibilityRequestDecodingFailure;

ReadFailure ReadFailure::of(Case kind, std::int64_t index) {
  ReadFailure failure;
  failure.kind = kind;
  failure.index = index;
  return failure;
}

std::string_view ReadFailure::code() const {
  switch (kind) {
    case Case::invalidElementID: return "invalidElementId";
    case Case::duplicateElementID: return "duplicateElementId";
    case Case::missingWindowID: return "missingWindowId";
    case Case::invalidWindowID: return "invalidWindowId";
    case Case::missingTargets: return "missingAccessibilityTargets";
    case Case::invalidElementIDsType: return "invalidElementIdsType";
    case Case::invalidSubtreeRootElementID: return "invalidSubtreeRootElementId";
    default: return foundation::caseName(kind);
  }
}

foundation::Json ReadFailure::jsonValue() const {
  foundation::JsonObject object{{"error", code()}};
  switch (kind) {
    case Case::unknownFields: object.emplace("fields", stringArrayJSON(fields)); break;
    case Case::invalidElementID:
      object.emplace("elementIndex", index);
      object.emplace("expectedPattern", "^0(?:/(?:0|[1-9][0-9]*)){0,64}$");
      break;
    case Case::duplicateElementID: object.emplace("elementIndex", index); break;
    case Case::invalidFieldRead: object.emplace("fieldReadIndex", index); break;
    default: break;
  }
  return foundation::Json(std::move(object));
}

namespace {

std::optional<ComputerAccessibilityElementID> elementIDText(const foundation::Json* value) {
  const auto* text = value == nullptr ? nullptr : value->ifString();
  if (text == nullptr) return std::nullopt;
  return ComputerAccessibilityElementID::parse(*text);
}

std::optional<ComputerAccessibilityFieldRead> decodeFieldRead(const foundation::Json& value) {
  const auto* object = value.ifObject();
  if (object == nullptr || !unknownFieldNames(*object, {"elementId", "field", "offset", "maxCharacters", "expectedRevision"}).empty()) {
    return std::nullopt;
  }
  auto elementID = elementIDText(foundation::findMember(*object, "elementId"));
  if (!elementID) return std::nullopt;
  const auto* fieldName = foundation::findString(*object, "field");
  const auto field = fieldName == nullptr ? std::nullopt : foundation::caseFromName<ComputerAccessibilityTextField>(*fieldName);
  if (!field) return std::nullopt;
  ComputerAccessibilityFieldRead read{std::move(*elementID), *field, std::nullopt, 1, std::nullopt};
  const auto* offset = foundation::findMember(*object, "offset");
  if (offset == nullptr) return std::nullopt;
  if (const auto* text = offset->ifString()) {
    if (*text != "end") return std::nullopt;
  } else {
    const auto absolute = jsonInteger(offset);
    if (!absolute || *absolute < 0) return std::nullopt;
    read.offset = *absolute;
  }
  const auto maximum = jsonInteger(foundation::findMember(*object, "maxCharacters"));
  if (!maximum || *maximum < 1) return std::nullopt;
  read.maximumCharacters = std::min(*maximum, ComputerReadAccessibilityRequest::kMaximumPageCharacters);
  if (const auto* revision = foundation::findMember(*object, "expectedRevision")) {
    const auto* text = revision->ifString();
    if (text == nullptr || !read.offset) return std::nullopt;
    read.expectedRevision = ComputerAccessibilityContentRevision::parse(*text);
    if (!read.expectedRevision) return std::nullopt;
  }
  return read;
}

}  // namespace

std::expected<ComputerReadAccessibilityRequest, ReadFailure> ComputerReadAccessibilityRequest::decode(
    const foundation::Json& arguments) {
  using Case = ReadFailure::Case;
  const auto* object = arguments.ifObject();
  if (object == nullptr) return std::unexpected(ReadFailure::of(Case::expectedObject));
  if (auto unknown = unknownFieldNames(*object, {"windowId", "elementIds", "fieldReads", "subtreeRootElementId"});
      !unknown.empty()) {
    auto failure = ReadFailure::of(Case::unknownFields);
    failure.fields = std::move(unknown);
    return std::unexpected(std::move(failure));
  }
  const auto* windowValue = foundation::findMember(*object, "windowId");
  if (windowValue == nullptr) return std::unexpected(ReadFailure::of(Case::missingWindowID));
  const auto window = windowNumber(windowValue);
  if (!window) return std::unexpected(ReadFailure::of(Case::invalidWindowID));
  ComputerReadAccessibilityRequest request;
  request.windowID = *window;
  std::set<std::string, std::less<>> seen;
  const auto target = [&](const ComputerAccessibilityElementID& id) {
    if (seen.insert(id.rawValue()).second) request.elementIDs.push_back(id);
  };
  if (const auto* idsValue = foundation::findMember(*object, "elementIds")) {
    const auto* ids = idsValue->ifArray();
    if (ids == nullptr) return std::unexpected(ReadFailure::of(Case::invalidElementIDsType));
    if (ids->empty() || ids->size() > kMaximumElementCount) return std::unexpected(ReadFailure::of(Case::invalidElementCount));
    for (std::size_t index = 0; index < ids->size(); ++index) {
      const auto position = static_cast<std::int64_t>(index);
      const auto id = elementIDText(&(*ids)[index]);
      if (!id) return std::unexpected(ReadFailure::of(Case::invalidElementID, position));
      if (seen.contains(id->rawValue())) return std::unexpected(ReadFailure::of(Case::duplicateElementID, position));
      target(*id);
    }
  }
  if (const auto* rootValue = foundation::findMember(*object, "subtreeRootElementId")) {
    request.subtreeRootElementID = elementIDText(rootValue);
    if (!request.subtreeRootElementID) return std::unexpected(ReadFailure::of(Case::invalidSubtreeRootElementID));
    target(*request.subtreeRootElementID);
  }
  if (const auto* readsValue = foundation::findMember(*object, "fieldReads")) {
    const auto* reads = readsValue->ifArray();
    if (reads == nullptr) return std::unexpected(ReadFailure::of(Case::invalidFieldReadsType));
    if (reads->size() > kMaximumFieldReadCount) return std::unexpected(ReadFailure::of(Case::tooManyFieldReads));
    std::int64_t budget = 0;
    for (std::size_t index = 0; index < reads->size(); ++index) {
      auto read = decodeFieldRead((*reads)[index]);
      if (!read) return std::unexpected(ReadFailure::of(Case::invalidFieldRead, static_cast<std::int64_t>(index)));
      budget += read->maximumCharacters;
      if (budget > kFieldReadBudgetCharacters) return std::unexpected(ReadFailure::of(Case::fieldReadTextBudgetExceeded));
      request.fieldReads.push_back(std::move(*read));
    }
    for (const auto& read : request.fieldReads) target(read.elementID);
  }
  if (request.elementIDs.empty()) return std::unexpected(ReadFailure::of(Case::missingTargets));
  if (request.elementIDs.size() > kMaximumElementCount) return std::unexpected(ReadFailure::of(Case::invalidElementCount));
  return request;
}

}  // namespace wayfern
