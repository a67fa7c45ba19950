#include "app/computer_use/request_model/computer_listing_arguments.hpp"

#include "app/computer_use/request_model/computer_argument_checks.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

template <class Failure>
std::unexpected<Failure> listingFailure(typename Failure::Case kind, std::vector<std::string> fields = {}) {
  Failure failure;
  failure.kind = kind;
  failure.fields = std::move(fields);
  return std::unexpected(std::move(failure));
}

foundation::Json listingFailureJSON(std::string_view code, const std::vector<std::string>* fields) {
  foundation::JsonObject object{{"error", code}};
  if (fields != nullptr) object.emplace("fields", stringArrayJSON(*fields));
  return foundation::Json(std::move(object));
}

}  // namespace

std::expected<void, ComputerListApplicationsArgumentFailure> decodeListApplicationsArguments(const foundation::Json& arguments) {
  using Failure = ComputerListApplicationsArgumentFailure;
  const auto* object = arguments.ifObject();
  if (object == nullptr) return listingFailure<Failure>(Failure::Case::expectedObject);
  if (auto unknown = unknownFieldNames(*object, {}); !unknown.empty()) {
    return listingFailure<Failure>(Failure::Case::unknownFields, std::move(unknown));
  }
  return {};
}

std::expected<ComputerListWindowsArguments, ComputerListWindowsArgumentFailure> decodeListWindowsArguments(
    const foundation::Json& arguments) {
  using Failure = ComputerListWindowsArgumentFailure;
  const auto* object = arguments.ifObject();
  if (object == nullptr) return listingFailure<Failure>(Failure::Case::expectedObject);
  if (auto unknown = unknownFieldNames(*object, {"bundleIdentifier", "includeAuxiliary"}); !unknown.empty()) {
    return listingFailure<Failure>(Failure::Case::unknownFields, std::move(unknown));
  }
  ComputerListWindowsArguments decoded;
  if (const auto* bundle = foundation::findMember(*object, "bundleIdentifier")) {
    const auto* text = bundle->ifString();
    if (text == nullptr) return listingFailure<Failure>(Failure::Case::invalidBundleIdentifierType);
    if (foundation::text::isBlank(*text) || foundation::text::graphemeCount(*text) > 512) {
      return listingFailure<Failure>(Failure::Case::invalidBundleIdentifier);
    }
    decoded.bundleIdentifier = *text;
  }
  if (const auto* auxiliary = foundation::findMember(*object, "includeAuxiliary")) {
    const auto* flag = auxiliary->ifBool();
    if (flag == nullptr) return listingFailure<Failure>(Failure::Case::invalidIncludeAuxiliaryType);
    decoded.includeAuxiliary = *flag;
  }
  return decoded;
}

std::expected<std::uint32_t, ComputerListRelatedWindowsArgumentFailure> decodeListRelatedWindowsArguments(
    const foundation::Json& arguments) {
  using Failure = ComputerListRelatedWindowsArgumentFailure;
  const auto* object = arguments.ifObject();
  if (object == nullptr) return listingFailure<Failure>(Failure::Case::expectedObject);
  if (auto unknown = unknownFieldNames(*object, {"windowId"}); !unknown.empty()) {
    return listingFailure<Failure>(Failure::Case::unknownFields, std::move(unknown));
  }
  const auto* window = foundation::findMember(*object, "windowId");
  if (window == nullptr) return listingFailure<Failure>(Failure::Case::missingWindowID);
  if (window->ifInteger() == nullptr && window->ifUnsignedInteger() == nullptr) {
    return listingFailure<Failure>(Failure::Case::invalidWindowIDType);
  }
  const auto number = windowNumber(window);
  if (!number) return listingFailure<Failure>(Failure::Case::invalidWindowID);
  return *number;
}

foundation::Json listApplicationsArgumentFailureJSON(const ComputerListApplicationsArgumentFailure& failure) {
  const bool unknown = failure.kind == ComputerListApplicationsArgumentFailure::Case::unknownFields;
  return listingFailureJSON(foundation::caseName(failure.kind), unknown ? &failure.fields : nullptr);
}

foundation::Json listWindowsArgumentFailureJSON(const ComputerListWindowsArgumentFailure& failure) {
  const bool unknown = failure.kind == ComputerListWindowsArgumentFailure::Case::unknownFields;
  return listingFailureJSON(foundation::caseName(failure.kind), unknown ? &failure.fields : nullptr);
}

foundation::Json listRelatedWindowsArgumentFailureJSON(const ComputerListRelatedWindowsArgumentFailure& failure) {
  using Case = ComputerListRelatedWindowsArgumentFailure::Case;
  std::string_view code = foundation::caseName(failure.kind);
  if (failure.kind == Case::missingWindowID) code = "missingWindowId";
  if (failure.kind == Case::invalidWindowIDType) code = "invalidWindowIdType";
  if (failure.kind == Case::invalidWindowID) code = "invalidWindowId";
  return listingFailureJSON(code, failure.kind == Case::unknownFields ? &failure.fields : nullptr);
}

}  // namespace wayfern
