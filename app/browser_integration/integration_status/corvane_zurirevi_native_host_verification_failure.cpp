#include "app/browser_integration/integration_status/corvane_zurirevi_native_host_verification_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CorvaneZurireviNativeHostVerificationFailure,
                                CORVANE_ZURIREVI_NATIVE_HOST_VERIFICATION_FAILURE_CASES);

std::string CorvaneZurireviNativeHostVerificationFailure::code() const {
  switch (kind_) {
    case Case::fileUnavailable: return "nativeHostFileUnavailable";
    case Case::universalArchitecturesMissing: return "nativeHostUniversalArchitecturesMissing";
    case Case::mainApplicationSignatureInvalid: return "mainApplicationSignatureInvalid";
    case Case::requirementCreationFailed: return "nativeHostRequirementCreationFailed";
    case Case::nativeHostSignatureInvalid: return "nativeHostSignatureInvalid";
    case Case::nativeHostSigningInformationUnavailable: return "nativeHostSigningInformationUnavailable";
    case Case::invalidBundlePath: return "nativeHostInvalidBundlePath";
    case Case::symbolicLink: return "nativeHostSymbolicLinkRejected";
    case Case::notRegularFile: return "nativeHostNotRegularFile";
    case Case::wrongOwner: return "nativeHostWrongOwner";
    case Case::notExecutable: return "nativeHostNotExecutable";
    case Case::fileIdentityChanged: return "nativeHostFileIdentityChanged";
    case Case::malformedMachO: return "nativeHostMalformedMachO";
    case Case::mainApplicationTeamUnavailable: return "mainApplicationTeamUnavailable";
    case Case::nativeHostIdentifierMismatch: return "nativeHostIdentifierMismatch";
    case Case::nativeHostTeamMismatch: return "nativeHostTeamMismatch";
    case Case::hardenedRuntimeMissing: return "nativeHostHardenedRuntimeMissing";
  }
  return "nativeHostSignatureInvalid";
}

}  // namespace wayfern
