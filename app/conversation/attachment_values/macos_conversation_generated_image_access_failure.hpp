#pragma once
// Why revealing or reading an image the agent generated failed.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(MacOSConversationGeneratedImageAccessFailure,
  vadedHome,
  fileUnavailable,
  fileReadFailed,
  finderActivationRejected,
  finderActivationTimedOut,
  wayfernActivationTimedOut,
  invalidRequest,
  invalidFileName,
  directoryIdentityMismatch,
  fileIdentityMismatch,
  fileTooLarge,
  invalidPNG,
  finderApplicationUnavailable,
  finderActivationCancelled
);

}  // namespace wayfern
