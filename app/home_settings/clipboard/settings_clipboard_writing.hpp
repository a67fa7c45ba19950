#pragma once
// Writes a text to the clipboard for the views that offer to copy one (the sign-in failure diagnosis,
// identifiers on the settings pages). The write can fail; the view then says so and the user may try again.
#include <expected>
#include <string>
#include <string_view>

namespace wayfern {

struct SettingsClipboardWriteFailure {
  std::string reason;  // what went wrong, for the log
  friend bool operator==(const SettingsClipboardWriteFailure&, const SettingsClipboardWriteFailure&) = default;
};

class SettingsClipboardWriting {
 public:
  virtual ~SettingsClipboardWriting() = default;
  // Main thread.
  virtual std::expected<void, SettingsClipboardWriteFailure> writeText(std::string_view text) = 0;
};

}  // namespace wayfern
