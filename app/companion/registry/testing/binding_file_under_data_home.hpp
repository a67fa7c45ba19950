#pragma once
// The application's binding file under a temporary XDG data home, resolved as the application resolves it.
#include <filesystem>
#include <string>

#include "app/companion/bindings/macos_companion_storage_location.hpp"
#include "platform/application_locations.hpp"
#include "platform/information_dictionary.hpp"

namespace wayfern::companion_registry_samples {

inline std::filesystem::path bindingFileUnder(const std::filesystem::path& dataHome) {
  const platform::InformationDictionary bundle(foundation::JsonObject{
      {"Name", foundation::Json(std::string("Corvane Talvo"))},
      {"WayfernCorvaneEnvironment", foundation::Json(std::string("production"))}});
  const platform::ApplicationLocations locations(platform::Environment::of({{"XDG_DATA_HOME", dataHome.string()}}));
  return MacOSCompanionStorageLocation::resolve(bundle, locations).value().bindingStoreURL;
}

}  // namespace wayfern::companion_registry_samples
