#pragma once
// The native-messaging registration of the browser extension for one Chrome distribution: Chrome's host
// manifest in the distribution's NativeMessagingHosts folder, and beside it, in the application's own
// ownership folder, the receipt that proves the application wrote exactly those manifest bytes. The
// store says in which state the registration is and brings it to the desired manifest. It never
// overwrites or removes a manifest it cannot prove its own: a manifest without a binding receipt is
// foreign, a receipt without its manifest is orphaned, and both are reported, never repaired. It also
// adopts a receipt an earlier version left in the previous ownership folder, and migrates the legacy
// registration of the older host name.
//
// An immutable value; its operations run synchronously on the caller's thread, one at a time (the
// integration service's serial context). Other processes are caught by the owned-file operations.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/browser_integration/native_messaging/corvane_zurirevi_native_messaging_registration_state.hpp"
#include "app/browser_integration/native_messaging/macos_corvane_zurirevi_native_messaging_destination.hpp"
#include "app/browser_integration/native_messaging/owned_file_operations.hpp"

namespace wayfern {

class MacOSCorvaneZurireviNativeMessagingManifestStore {
 public:
  using Failure = CorvaneZurireviNativeMessagingManifestFailure;
  using Manifest = CorvaneZurireviNativeMessagingManifest;
  using Receipt = CorvaneZurireviNativeMessagingOwnershipReceipt;
  using RegistrationState = CorvaneZurireviNativeMessagingRegistrationState;
  using InstallOutcome = CorvaneZurireviNativeMessagingInstallOutcome;

  static constexpr std::string_view kLegacyManifestFileName = "com.corvane.zurirevi.wayfern.json";
  static constexpr std::string_view kLegacyHostName = "com.corvane.zurirevi.wayfern";

  // Touches nothing on disk. `calls` is the system's, or in tests one with faults slipped in.
  static std::expected<MacOSCorvaneZurireviNativeMessagingManifestStore, Failure> make(
      MacOSCorvaneZurireviNativeMessagingDestination destination, std::string_view ownershipDirectoryPath,
      std::optional<std::string_view> previousOwnershipDirectoryPath,
      OwnedFileSystemCalls& calls = OwnedFileSystemCalls::system());

  // Never fails: every failure is the state `conflict` with that failure.
  RegistrationState registrationState(const Manifest& desired, std::string_view expectedOrigin) const;
  std::expected<InstallOutcome, Failure> install(const Manifest& desired, CorvaneZurireviExtensionCatalogIdentity identity,
                                                 std::string_view expectedOrigin) const;

  const MacOSCorvaneZurireviNativeMessagingDestination& destination() const { return destination_; }
  const std::string& ownershipRootDirectoryPath() const { return ownershipRootDirectoryPath_; }
  const std::string& ownershipDirectoryPath() const { return ownershipDirectoryPath_; }
  const std::string& ownershipReceiptPath() const { return ownershipReceiptPath_; }
  const std::string& legacyManifestPath() const { return legacyManifestPath_; }
  const std::string& legacyOwnershipReceiptPath() const { return legacyOwnershipReceiptPath_; }
  const std::optional<std::string>& previousOwnershipDirectoryPath() const { return previousOwnershipDirectoryPath_; }

  // "corvane-operator-native-messaging." + the SHA-256 of the manifest's path + ".receipt.json".
  static std::string receiptFileName(std::string_view manifestPath);

 private:
  struct Files {
    std::optional<std::string> manifest;
    std::optional<std::string> receipt;
  };
  // A legacy registration recognised as the application's own.
  struct LegacyOwnedPair {
    std::string manifestData;
    std::string receiptData;
    Receipt receipt;
  };
  struct PreviousReceipt {
    std::string bytes;
    Receipt receipt;
  };
  // The desired manifest checked against the expected origin, and its encoding.
  struct Desired {
    std::string bytes;
    std::string digest;
  };

  MacOSCorvaneZurireviNativeMessagingManifestStore() = default;

  std::expected<Desired, Failure> checkedDesired(const Manifest& desired, std::string_view expectedOrigin) const;
  std::expected<Files, Failure> readCurrentFiles() const;
  std::expected<Files, Failure> readLegacyFiles() const;
  std::expected<Files, Failure> readFiles(const std::string& manifestPath, const std::string& receiptPath) const;
  std::expected<Receipt, Failure> validatedOwnershipReceipt(std::string_view manifest, std::string_view receipt) const;
  std::expected<std::optional<PreviousReceipt>, Failure> previousOwnershipReceipt(std::string_view manifest) const;
  std::expected<std::optional<LegacyOwnedPair>, Failure> legacyOwnedPair() const;
  bool ownershipDirectoriesNeedPermissionRepair() const;
  std::expected<void, Failure> removeLegacyPair(const LegacyOwnedPair& pair) const;
  std::expected<InstallOutcome, Failure> installOver(const Desired& desired, const Manifest& manifest,
                                                     CorvaneZurireviExtensionCatalogIdentity identity,
                                                     std::string_view expectedOrigin, const Files& current,
                                                     const std::optional<LegacyOwnedPair>& legacy) const;

  MacOSCorvaneZurireviNativeMessagingDestination destination_{};
  std::string ownershipRootDirectoryPath_;
  std::string ownershipDirectoryPath_;
  std::string ownershipReceiptPath_;
  std::string legacyManifestPath_;
  std::string legacyOwnershipReceiptPath_;
  std::optional<std::string> previousOwnershipDirectoryPath_;
  OwnedFileOperations files_;
};

}  // namespace wayfern
