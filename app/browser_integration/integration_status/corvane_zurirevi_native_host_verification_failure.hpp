#pragma once
// Why the packaged native-messaging host was rejected. Only `code()` leaves the application; the payloads
// (a file operation's name and error number, a check's status, the architectures found) never change it.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "foundation/values/failure_cases.hpp"
#include "libs/code_identity/executable_architectures.hpp"

namespace wayfern {

using CorvaneZurireviBundledExecutableArchitecture = ExecutableArchitecture;

// The file operation that failed ("lstat", "open", "fstat", "final-lstat") and its error number.
struct NativeHostFileOperation {
  std::string operation;
  std::int32_t code = 0;
  friend bool operator==(const NativeHostFileOperation&, const NativeHostFileOperation&) = default;
};

#define CORVANE_ZURIREVI_NATIVE_HOST_VERIFICATION_FAILURE_CASES                     \
  ((fileUnavailable, NativeHostFileOperation))                                      \
  /* the architectures found, which lack the one required */                        \
  ((universalArchitecturesMissing, std::vector<CorvaneZurireviBundledExecutableArchitecture>)) \
  /* statuses of the code identity checks */                                        \
  ((mainApplicationSignatureInvalid, std::int32_t))                                 \
  ((requirementCreationFailed, std::int32_t))                                       \
  ((nativeHostSignatureInvalid, std::int32_t))                                      \
  ((nativeHostSigningInformationUnavailable, std::int32_t))                         \
  ((invalidBundlePath))                                                             \
  ((symbolicLink))                                                                  \
  ((notRegularFile))                                                                \
  ((wrongOwner))                                                                    \
  ((notExecutable))                                                                 \
  ((fileIdentityChanged))                                                           \
  ((malformedMachO))                                                                \
  ((mainApplicationTeamUnavailable))                                                \
  ((nativeHostIdentifierMismatch))                                                  \
  ((nativeHostTeamMismatch))                                                        \
  ((hardenedRuntimeMissing))

class CorvaneZurireviNativeHostVerificationFailure {
 public:
  using Payload = std::variant<std::monostate, NativeHostFileOperation,
                               std::vector<CorvaneZurireviBundledExecutableArchitecture>, std::int32_t>;
  FOUNDATION_FAILURE_CASES(CorvaneZurireviNativeHostVerificationFailure,
                           CORVANE_ZURIREVI_NATIVE_HOST_VERIFICATION_FAILURE_CASES);

  // A constant text per case.
  std::string code() const;
};

}  // namespace wayfern
