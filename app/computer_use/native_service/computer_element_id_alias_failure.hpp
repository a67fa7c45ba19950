#pragma once
// Why an element-id alias could not be minted, resolved or refreshed, and the object the program gets.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/computer_use/request_model/computer_element_reference.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ComputerElementIDAliasFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, invalidSourceElementID, unavailable, scopeMismatch, windowMismatch, refreshRejected,
                               resolution, capacityExceeded);
  Case kind = Case::capacityExceeded;
  std::string elementID;  // the source element id, or the alias
  std::uint32_t windowID = 0;          // unavailable: the requested window
  std::uint32_t expectedWindowID = 0;  // windowMismatch: the alias's window
  std::uint32_t actualWindowID = 0;    // windowMismatch: the request's window
  std::optional<ComputerElementReferenceResolutionFailure> resolution;

  static ComputerElementIDAliasFailure of(Case kind, std::string elementID);
  static ComputerElementIDAliasFailure unavailable(std::string alias, std::uint32_t windowID);
  static ComputerElementIDAliasFailure windowMismatch(std::string alias, std::uint32_t expected, std::uint32_t actual);
  static ComputerElementIDAliasFailure resolutionFailed(std::string alias, ComputerElementReferenceResolutionFailure failure);

  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerElementIDAliasFailure&, const ComputerElementIDAliasFailure&) = default;
};

}  // namespace wayfern
