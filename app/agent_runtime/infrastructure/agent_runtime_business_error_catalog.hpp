#pragma once
// What the failed-turn observation asks of the maker's business error catalog. The account client
// owns the catalog; the observation needs only its two lookups and each code's category.
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/account/account_client/corvane_business_error_category.hpp"

namespace wayfern {

struct AgentRuntimeKnownBusinessError {
  std::int64_t code = 0;
  CorvaneBusinessErrorCategory category = CorvaneBusinessErrorCategory::serviceFailure;
  friend bool operator==(const AgentRuntimeKnownBusinessError&, const AgentRuntimeKnownBusinessError&) = default;
};

class AgentRuntimeBusinessErrorCatalog {
 public:
  virtual ~AgentRuntimeBusinessErrorCatalog() = default;

  // The known error of a numeric business code, or nothing when the catalog lacks the code.
  virtual std::optional<AgentRuntimeKnownBusinessError> lookupBusinessError(std::int64_t code) const = 0;
  // The known error whose business message (or code text) is exactly `message`, or nothing.
  virtual std::optional<AgentRuntimeKnownBusinessError> lookupBusinessError(std::string_view message) const = 0;
};

}  // namespace wayfern
