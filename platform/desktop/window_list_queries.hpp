#pragma once
// WindowListQueries: the window server's records of windows, one loosely typed dictionary per window
// (keys in `window_record_key`; bounds in top-left window-server coordinates). Each call answers
// nullopt when no list could be had at all, and otherwise the records as read, which the decoders
// test field by field. A window that does not exist (any more) simply has no record.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/desktop/record_value.hpp"

namespace platform {

class WindowListQueries {
 public:
  virtual ~WindowListQueries() = default;
  virtual std::optional<WindowRecordList> copyWindowRecords(std::uint32_t windowID) = 0;
  // One call for all the windows given, in one exchange with the server.
  virtual std::optional<WindowRecordList> copyWindowRecords(std::span<const std::uint32_t> windowIDs) = 0;
  // The windows on screen, frontmost first, without desktop elements (the desktop window, the root).
  virtual std::optional<WindowRecordList> copyOnScreenWindowList() = 0;
};

}  // namespace platform
