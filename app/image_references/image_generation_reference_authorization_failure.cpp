#include "app/image_references/image_generation_reference_authorization_failure.hpp"

namespace wayfern {

std::string_view ImageGenerationReferenceAuthorizationFailure::code() const {
  switch (kind) {
    case Case::invalidPath:
      return "invalidPath";
    case Case::unavailable:
      return "unavailable";
    case Case::identityChanged:
      break;
  }
  return "identityChanged";
}

}  // namespace wayfern
