#pragma once
// The attachment picker of a conversation web item: one GTK file chooser per pick, configured for the
// picker kind, modal and attached to the asking view's window (through the desktop portal when one
// runs, else GTK's own dialog). The chosen files become selections by the shared selection rule; a
// chosen symbolic link stands for the file it points to. Cancelling the pick's task closes a chooser
// still shown. Asked from one of the companion's non-activating panels, the chooser is a free window
// centred over the companion's target window instead, with the panel directly above the target and
// below the chooser while it is up, and the panel above the target again once it ends; the panel's
// presenter hears of both (platform/desktop/gtk/gtk_window_chooser_listener.hpp). Main thread.
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "app/conversation/attachment_values/conversation_attachment_picking.hpp"
#include "app/conversation/desktop_services/picker/macos_conversation_attachment_picker_target_geometry.hpp"

namespace wayfern {

class MacOSConversationAttachmentPicker final : public ConversationAttachmentPicking {
 public:
  // The chooser's title, which tests find it by.
  static constexpr const char* kTitle = "Choose Files";

  using TargetGeometryReading = std::function<std::expected<MacOSConversationAttachmentPickerTargetPresentation,
                                                            MacOSConversationAttachmentPickerTargetGeometryFailure>(
      ConversationAttachmentPickerTargetWindow)>;
  struct Options {
    // The companion's target window; none for the home window's items.
    std::optional<ConversationAttachmentPickerTargetWindow> targetWindow;
    // Where the target window is now (`readSystemTargetGeometry` on the application's desktop).
    TargetGeometryReading readTargetGeometry;
    // The bottom-left space's maximum y; the root's height when none.
    std::function<double()> topLeftReferenceMaxY;
  };

  MacOSConversationAttachmentPicker() = default;
  explicit MacOSConversationAttachmentPicker(Options options) : options_(std::move(options)) {}

  boost::asio::awaitable<ConversationAttachmentPickerResult> pick(
      ConversationAttachmentPickerKind kind, std::shared_ptr<ConversationAttachmentPickerPresentationAnchor> anchor) override;

 private:
  Options options_;
};

}  // namespace wayfern
