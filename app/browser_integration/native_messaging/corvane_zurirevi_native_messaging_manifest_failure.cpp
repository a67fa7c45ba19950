#include "app/browser_integration/native_messaging/corvane_zurirevi_native_messaging_manifest_failure.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CorvaneZurireviNativeMessagingManifestFailure,
                                CORVANE_ZURIREVI_NATIVE_MESSAGING_MANIFEST_FAILURE_CASES);

std::string CorvaneZurireviNativeMessagingManifestFailure::code() const {
  switch (kind_) {
    case Case::invalidExtensionID:
    case Case::catalogExtensionIDMismatch:
    case Case::wildcardOriginForbidden:
    case Case::invalidOrigin:
    case Case::originDoesNotMatchCatalog:
    case Case::invalidAllowedOrigins:
    case Case::productionOriginUsesDevelopmentTestExtensionID:
      return "nativeMessagingOriginInvalid";
    case Case::invalidHostName:
    case Case::invalidDescription:
    case Case::invalidTransportType:
    case Case::invalidHostExecutablePath:
      return "nativeMessagingHostInvalid";
    case Case::invalidDestinationPath:
    case Case::invalidOwnershipDirectoryPath:
    case Case::destinationFilenameMismatch:
      return "nativeMessagingDestinationInvalid";
    case Case::directoryUnavailable:
      return "nativeMessagingDirectoryUnavailable";
    case Case::directorySecurityViolation:
      return "nativeMessagingDirectorySecurityViolation";
    case Case::fileUnavailable:
      return "nativeMessagingFileUnavailable";
    case Case::fileSecurityViolation:
      return "nativeMessagingFileSecurityViolation";
    case Case::ownershipReceiptInvalid:
    case Case::ownershipReceiptEncodingFailed:
    case Case::ownershipReceiptDecodingFailed:
      return "nativeMessagingOwnershipReceiptInvalid";
    case Case::foreignManifestConflict:
      return "nativeMessagingForeignManifestConflict";
    case Case::orphanedOwnershipReceipt:
      return "nativeMessagingOrphanedOwnershipReceipt";
    case Case::atomicWriteFailed:
      return "nativeMessagingAtomicWriteFailed";
    case Case::removalFailed:
      return "nativeMessagingRemovalFailed";
    case Case::rollbackFailed:
      return "nativeMessagingRollbackFailed";
    case Case::manifestEncodingFailed:
    case Case::manifestDecodingFailed:
      return "nativeMessagingManifestInvalid";
  }
  return "nativeMessagingManifestInvalid";
}

std::string CorvaneZurireviNativeMessagingManifestFailure::describe() const {
  const auto name = foundation::caseName(kind_);
  return std::visit(
      [&](const auto& value) -> std::string {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::monostate>) {
          return std::string(name);
        } else if constexpr (std::is_same_v<Value, std::string>) {
          return fmt::format("{}: {}", name, value);
        } else if constexpr (std::is_same_v<Value, std::vector<std::string>>) {
          return fmt::format("{}: [{}]", name, fmt::join(value, ", "));
        } else if constexpr (std::is_same_v<Value, NativeMessagingCatalogMismatch>) {
          return fmt::format("{}: {} expects {}, not {}", name, rawValue(value.identity), value.expected, value.actual);
        } else if constexpr (std::is_same_v<Value, NativeMessagingOriginMismatch>) {
          return fmt::format("{}: expected [{}], found [{}]", name, value.expected, fmt::join(value.actual, ", "));
        } else if constexpr (std::is_same_v<Value, NativeMessagingFileNameMismatch>) {
          return fmt::format("{}: expected {}, found {}", name, value.expected, value.actual);
        } else if constexpr (std::is_same_v<Value, NativeMessagingPathOperation>) {
          return fmt::format("{}: {} on {} (error {})", name, value.operation, value.path, value.code);
        } else if constexpr (std::is_same_v<Value, NativeMessagingPathReason>) {
          return fmt::format("{}: {} ({})", name, value.path, value.reason);
        } else {
          return fmt::format("{}: {} (error {})", name, value.path, value.code);
        }
      },
      payload_);
}

}  // namespace wayfern
