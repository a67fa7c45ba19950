#pragma once
// For the runtime's tests: the information dictionary of an application package, naming the service
// environment given, or none.
#include <optional>
#include <string>

#include "platform/information_dictionary.hpp"

namespace wayfern::companion_runtime_testing {

inline platform::InformationDictionary bundleWith(std::optional<std::string> environment) {
  foundation::JsonObject entries{{"Name", foundation::Json(std::string("Corvane Talvo"))}};
  if (environment) entries.emplace("WayfernCorvaneEnvironment", foundation::Json(*environment));
  return platform::InformationDictionary(std::move(entries));
}

}  // namespace wayfern::companion_runtime_testing
