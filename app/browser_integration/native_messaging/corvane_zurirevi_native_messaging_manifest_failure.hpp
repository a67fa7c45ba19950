#pragma once
// Every way the native-messaging registration can fail: a catalog, manifest or receipt that breaks the
// rules, a destination that cannot be used, a file or folder that is not provably ours, or a write that
// did not complete. Only `code()` leaves the application; several cases share one code.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog_identity.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

struct NativeMessagingCatalogMismatch {
  CorvaneZurireviExtensionCatalogIdentity identity;
  std::string expected;
  std::string actual;
  friend bool operator==(const NativeMessagingCatalogMismatch&, const NativeMessagingCatalogMismatch&) = default;
};

struct NativeMessagingOriginMismatch {
  std::string expected;
  std::vector<std::string> actual;
  friend bool operator==(const NativeMessagingOriginMismatch&, const NativeMessagingOriginMismatch&) = default;
};

struct NativeMessagingFileNameMismatch {
  std::string expected;
  std::string actual;
  friend bool operator==(const NativeMessagingFileNameMismatch&, const NativeMessagingFileNameMismatch&) = default;
};

// A system call that failed on `path` at the step `operation` names, with its error number.
struct NativeMessagingPathOperation {
  std::string path;
  std::string operation;
  std::int32_t code = 0;
  friend bool operator==(const NativeMessagingPathOperation&, const NativeMessagingPathOperation&) = default;
};

// A check that `path` failed; `reason` names the check ("owner", "permissions", ...).
struct NativeMessagingPathReason {
  std::string path;
  std::string reason;
  friend bool operator==(const NativeMessagingPathReason&, const NativeMessagingPathReason&) = default;
};

struct NativeMessagingPathCode {
  std::string path;
  std::int32_t code = 0;
  friend bool operator==(const NativeMessagingPathCode&, const NativeMessagingPathCode&) = default;
};

// The cases in their declared order, and what each carries.
#define CORVANE_ZURIREVI_NATIVE_MESSAGING_MANIFEST_FAILURE_CASES                       \
  ((invalidExtensionID, std::string))                                                  \
  ((catalogExtensionIDMismatch, NativeMessagingCatalogMismatch))                       \
  ((wildcardOriginForbidden, std::string))                                             \
  ((invalidOrigin, std::string))                                                       \
  ((originDoesNotMatchCatalog, NativeMessagingOriginMismatch))                         \
  ((invalidAllowedOrigins, std::vector<std::string>))                                  \
  ((invalidHostName, std::string))                                                     \
  ((invalidDescription, std::string))                                                  \
  ((invalidTransportType, std::string))                                                \
  ((invalidHostExecutablePath, std::string))                                           \
  ((invalidDestinationPath, std::string))                                              \
  ((invalidOwnershipDirectoryPath, std::string))                                       \
  ((destinationFilenameMismatch, NativeMessagingFileNameMismatch))                     \
  ((directoryUnavailable, NativeMessagingPathOperation))                               \
  ((directorySecurityViolation, NativeMessagingPathReason))                            \
  ((fileUnavailable, NativeMessagingPathOperation))                                    \
  ((fileSecurityViolation, NativeMessagingPathReason))                                 \
  /* the reason the receipt does not bind its manifest */                              \
  ((ownershipReceiptInvalid, std::string))                                             \
  /* the manifest's path */                                                            \
  ((foreignManifestConflict, std::string))                                             \
  /* the receipt's path */                                                             \
  ((orphanedOwnershipReceipt, std::string))                                            \
  ((atomicWriteFailed, NativeMessagingPathOperation))                                  \
  ((removalFailed, NativeMessagingPathCode))                                           \
  ((rollbackFailed, NativeMessagingPathCode))                                          \
  ((productionOriginUsesDevelopmentTestExtensionID))                                   \
  ((manifestEncodingFailed))                                                           \
  ((manifestDecodingFailed))                                                           \
  ((ownershipReceiptEncodingFailed))                                                   \
  ((ownershipReceiptDecodingFailed))

class CorvaneZurireviNativeMessagingManifestFailure {
 public:
  using Payload = std::variant<std::monostate, std::string, std::vector<std::string>, NativeMessagingCatalogMismatch,
                               NativeMessagingOriginMismatch, NativeMessagingFileNameMismatch,
                               NativeMessagingPathOperation, NativeMessagingPathReason, NativeMessagingPathCode>;
  FOUNDATION_FAILURE_CASES(CorvaneZurireviNativeMessagingManifestFailure,
                           CORVANE_ZURIREVI_NATIVE_MESSAGING_MANIFEST_FAILURE_CASES);

  // The stable code every status and failure of the integration shows for this failure.
  std::string code() const;
  // The case and what it carries, for the application's own log.
  std::string describe() const;
};

}  // namespace wayfern
