#pragma once
// What a picker can attach to: the window of the web view that asked. The desktop's window type
// fulfils it; the conversation side only hands it on.
namespace wayfern {

class ConversationAttachmentPickerPresentationAnchor {
 public:
  virtual ~ConversationAttachmentPickerPresentationAnchor() = default;
};

}  // namespace wayfern
