#pragma once
// Why choosing files for a conversation through the file picker failed.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ConversationAttachmentPickerFailure,
  invalidSelection,
  invalidPresentationAnchor,
  presentationAborted,
  presentationAnchorUnavailable,
  presentationWindowBusy,
  targetWindowUnavailable
);

}  // namespace wayfern
