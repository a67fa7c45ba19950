#pragma once
// Why a recovery descriptor or title digest could not be built. The cases with a rejected text carry
// it unchanged, so a caller can say which value broke the rule.
#include <string>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ThreadWindowRecoveryDescriptorFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, bundleIdentifierEmpty, bundleIdentifierInvalid, titleDigestInvalid,
                               accessibilityRoleEmpty, accessibilityRoleInvalid, accessibilitySubroleEmpty,
                               accessibilitySubroleRequiresRole, accessibilitySubroleInvalid);
  Case kind;
  std::string rejected;  // the text of the `...Invalid` cases; empty for the others

  // What is wrong, naming the case, for decoding failures and logs. The rejected text is left out:
  // it may hold control characters.
  std::string describe() const;
};

}  // namespace wayfern
