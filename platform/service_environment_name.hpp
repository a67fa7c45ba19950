#pragma once
// The service environment the package was built for, as its information dictionary names it.
#include <expected>
#include <string>
#include <string_view>

namespace platform {

class InformationDictionary;

inline constexpr std::string_view kServiceEnvironmentKey = "WayfernCorvaneEnvironment";

struct ServiceEnvironmentFailure {
  enum class Kind {
    missing,  // no entry, or an entry that is not a string
    invalid,  // a string other than "development" and "production"
  };

  Kind kind;
  std::string foundValue;  // invalid

  std::string describe() const;
  friend bool operator==(const ServiceEnvironmentFailure&, const ServiceEnvironmentFailure&) = default;
};

// Exactly "development" or "production" (case-sensitive).
std::expected<std::string, ServiceEnvironmentFailure> serviceEnvironmentName(const InformationDictionary& dictionary);

}  // namespace platform
