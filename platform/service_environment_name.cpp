#include "platform/service_environment_name.hpp"

#include "platform/information_dictionary.hpp"

namespace platform {

std::string ServiceEnvironmentFailure::describe() const {
  const std::string key(kServiceEnvironmentKey);
  switch (kind) {
    case Kind::missing:
      return "the information dictionary has no text entry " + key;
    case Kind::invalid:
      return "the information dictionary's " + key + " is \"" + foundValue +
             "\"; it must be exactly \"development\" or \"production\"";
  }
  return "unknown service environment failure";
}

std::expected<std::string, ServiceEnvironmentFailure> serviceEnvironmentName(const InformationDictionary& dictionary) {
  auto name = dictionary.string(kServiceEnvironmentKey);
  if (!name) return std::unexpected(ServiceEnvironmentFailure{ServiceEnvironmentFailure::Kind::missing, {}});
  if (*name != "development" && *name != "production") {
    return std::unexpected(ServiceEnvironmentFailure{ServiceEnvironmentFailure::Kind::invalid, std::move(*name)});
  }
  return std::move(*name);
}

}  // namespace platform
