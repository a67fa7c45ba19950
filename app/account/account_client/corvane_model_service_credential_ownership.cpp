#include "app/account/account_client/corvane_model_service_credential_ownership.hpp"

namespace wayfern {
namespace {

using Ownership = CorvaneModelServiceCredentialOwnership;

}  // namespace

std::string_view rawValue(CorvaneModelServiceCredentialOwnership ownership) {
  return foundation::caseName(ownership);
}

std::optional<CorvaneModelServiceCredentialOwnership> corvaneModelServiceCredentialOwnershipFromRawValue(
    std::string_view text) {
  return foundation::caseFromName<Ownership>(text);
}

}  // namespace wayfern
