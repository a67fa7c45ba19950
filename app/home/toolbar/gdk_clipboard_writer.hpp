#pragma once
// Writes to the clipboard of the default display (on X11 the CLIPBOARD selection, which this process then
// owns and serves to readers from its main loop). Fails without a display, or when the display refuses the
// content. Main thread.
#include "app/home_settings/clipboard/settings_clipboard_writing.hpp"

namespace wayfern {

class GdkClipboardWriter final : public SettingsClipboardWriting {
 public:
  std::expected<void, SettingsClipboardWriteFailure> writeText(std::string_view text) override;
};

}  // namespace wayfern
