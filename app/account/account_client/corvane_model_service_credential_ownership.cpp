#include "app/account/account_client/corvane_model_service_credential_ownership.hpp"

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

using Ownership = CorvaneModelServiceCredentialOwnership;

constexpr foundation::StringEnumTable<Ownership, 3> kTexts{{
    {Ownership::account, "account"},
    {Ownership::independent, "independent"},
    {Ownership::unknown, "unknown"},
}};

}  // namespace

std::string_view rawValue(CorvaneModelServiceCredentialOwnership ownership) {
  return foundation::enumToString(kTexts, ownership);
}

std::optional<CorvaneModelServiceCredentialOwnership> corvaneModelServiceCredentialOwnershipFromRawValue(
    std::string_view text) {
  return foundation::enumFromString(kTexts, text);
}

}  // namespace wayfern
