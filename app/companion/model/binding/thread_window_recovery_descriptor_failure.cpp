#include "app/companion/model/binding/thread_window_recovery_descriptor_failure.hpp"

#include <string_view>

namespace wayfern {
namespace {

std::string_view problem(ThreadWindowRecoveryDescriptorFailure::Case kind) {
  switch (kind) {
    using enum ThreadWindowRecoveryDescriptorFailure::Case;
    case bundleIdentifierEmpty: return "the bundle identifier is empty";
    case bundleIdentifierInvalid:
      return "the bundle identifier begins or ends with white space, holds a control character or is not UTF-8";
    case titleDigestInvalid: return "the title digest is not 64 lower-case hexadecimal digits";
    case accessibilityRoleEmpty: return "the accessibility role is empty";
    case accessibilityRoleInvalid:
      return "the accessibility role begins or ends with white space, holds a control character or is not UTF-8";
    case accessibilitySubroleEmpty: return "the accessibility subrole is empty";
    case accessibilitySubroleRequiresRole: return "the accessibility subrole is present without a role";
    case accessibilitySubroleInvalid:
      return "the accessibility subrole begins or ends with white space, holds a control character or is not UTF-8";
  }
  return "the descriptor is invalid";
}

}  // namespace

std::string ThreadWindowRecoveryDescriptorFailure::describe() const {
  return "Invalid window recovery descriptor: " + std::string(problem(kind)) + " (" +
         std::string(foundation::caseName(kind)) + ").";
}

}  // namespace wayfern
