#pragma once
// WindowListDescriptions: the window server's whole window list, on screen or not, frontmost first,
// without desktop elements (the desktop window, the root), as one loosely typed answer: an array of
// window records (keys in `window_record_key`), each with its title under `name` when titles are asked
// for and the window has one. nullopt when no list could be had at all; anything else is what was read,
// and the decoder tests it entry by entry.
#include <optional>

#include "platform/desktop/record_value.hpp"

namespace platform {

class WindowListDescriptions {
 public:
  virtual ~WindowListDescriptions() = default;
  // Titles are the costly part of a list; a reader that does not need them leaves them out.
  virtual std::optional<RecordValue> copyWindowListDescriptions(bool withTitles) = 0;
};

}  // namespace platform
