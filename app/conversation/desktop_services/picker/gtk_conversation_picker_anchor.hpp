#pragma once
// A GTK window as the anchor of a picker, held weakly: a window destroyed meanwhile is no anchor.
#include <memory>

#include "app/conversation/attachment_values/conversation_attachment_picker_presentation_anchor.hpp"

typedef struct _GtkWindow GtkWindow;

namespace wayfern {

class GtkConversationPickerAnchor final : public ConversationAttachmentPickerPresentationAnchor {
 public:
  explicit GtkConversationPickerAnchor(GtkWindow* window);
  ~GtkConversationPickerAnchor() override;
  GtkConversationPickerAnchor(const GtkConversationPickerAnchor&) = delete;
  GtkConversationPickerAnchor& operator=(const GtkConversationPickerAnchor&) = delete;

  // The window, or nullptr once it was destroyed.
  GtkWindow* window() const { return window_; }

 private:
  GtkWindow* window_;
};

}  // namespace wayfern
