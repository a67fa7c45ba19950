#pragma once
// The arguments of the three inventory calls (running applications, windows, related windows) and
// their argument failures.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// One failure type per call; each renders {"error": code} plus "fields" for unknownFields.
struct ComputerListApplicationsArgumentFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, expectedObject, unknownFields);
  Case kind = Case::expectedObject;
  std::vector<std::string> fields;
  friend bool operator==(const ComputerListApplicationsArgumentFailure&, const ComputerListApplicationsArgumentFailure&) = default;
};

struct ComputerListWindowsArgumentFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, expectedObject, invalidBundleIdentifierType, invalidBundleIdentifier,
                               invalidIncludeAuxiliaryType, unknownFields);
  Case kind = Case::expectedObject;
  std::vector<std::string> fields;
  friend bool operator==(const ComputerListWindowsArgumentFailure&, const ComputerListWindowsArgumentFailure&) = default;
};

struct ComputerListRelatedWindowsArgumentFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, expectedObject, missingWindowID, invalidWindowIDType, invalidWindowID, unknownFields);
  Case kind = Case::expectedObject;
  std::vector<std::string> fields;
  friend bool operator==(const ComputerListRelatedWindowsArgumentFailure&, const ComputerListRelatedWindowsArgumentFailure&) = default;
};

struct ComputerListWindowsArguments {
  std::optional<std::string> bundleIdentifier;  // unchanged, blanks around it included
  bool includeAuxiliary = false;
  friend bool operator==(const ComputerListWindowsArguments&, const ComputerListWindowsArguments&) = default;
};

// Only the empty object lists applications.
std::expected<void, ComputerListApplicationsArgumentFailure> decodeListApplicationsArguments(const foundation::Json& arguments);
std::expected<ComputerListWindowsArguments, ComputerListWindowsArgumentFailure> decodeListWindowsArguments(
    const foundation::Json& arguments);
std::expected<std::uint32_t, ComputerListRelatedWindowsArgumentFailure> decodeListRelatedWindowsArguments(
    const foundation::Json& arguments);

foundation::Json listApplicationsArgumentFailureJSON(const ComputerListApplicationsArgumentFailure& failure);
foundation::Json listWindowsArgumentFailureJSON(const ComputerListWindowsArgumentFailure& failure);
foundation::Json listRelatedWindowsArgumentFailureJSON(const ComputerListRelatedWindowsArgumentFailure& failure);

}  // namespace wayfern
