#pragma once
// Puts a text on the clipboard of the default display (on X11 the CLIPBOARD selection, which this
// process then owns and serves to readers from its main loop), replacing what it held. Main thread.
#include <expected>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

// There is no display to hold the clipboard, or the display refused the text.
FOUNDATION_NAMED_ENUM(MacOSSettingsClipboardWriteFailure, writeRejected);

class MacOSSettingsClipboardWriter {
 public:
  std::expected<void, MacOSSettingsClipboardWriteFailure> writeText(std::string_view text) const;
};

}  // namespace wayfern
