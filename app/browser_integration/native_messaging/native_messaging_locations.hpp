#pragma once
// The user's places of the native-messaging registration: the browsers' configuration root
// ($XDG_CONFIG_HOME, which holds each distribution's NativeMessagingHosts folder), the ownership folder
// of the receipts and the previous product's ownership folder (both in Application Support, the data
// home). Only computed; nothing is created here.
#include <expected>
#include <optional>
#include <string>

#include "app/browser_integration/native_messaging/macos_corvane_zurirevi_native_messaging_manifest_store.hpp"
#include "platform/application_locations.hpp"

namespace wayfern {

struct NativeMessagingLocations {
  std::string browserConfigurationRoot;
  std::string ownershipDirectory;
  // Nothing where no earlier product left receipts to adopt.
  std::optional<std::string> previousOwnershipDirectory;

  static std::expected<NativeMessagingLocations, platform::LocationFailure> ofUser(
      const platform::ApplicationLocations& locations);

  // The store of one distribution at these places.
  std::expected<MacOSCorvaneZurireviNativeMessagingManifestStore, CorvaneZurireviNativeMessagingManifestFailure> store(
      CorvaneZurireviChromeDistribution distribution, OwnedFileSystemCalls& calls = OwnedFileSystemCalls::system()) const;
};

}  // namespace wayfern
