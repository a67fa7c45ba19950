#pragma once
// MacOSComputerX11Clipboard: the pasteboard transaction of a paste on the X11 CLIPBOARD selection. It
// snapshots what the user's clipboard offers (every target, read whole), takes the selection and
// serves the paste text only when a reader asks (so the read is seen), and afterwards serves the
// user's saved content again, unless another client took the selection meanwhile: its content then
// stays. The "change count" is the number of times ownership changed hands as this connection saw it.
//
// Only a read by the target's own X client counts as the target's read (a clipboard manager reading
// every new selection does not), told apart by the X resource-id base of the requestor's window.
// Contents are never logged. A thread of its own answers the readers for as long as the object lives.
// One transaction at a time in the process.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/request_model/computer_keyboard_failure.hpp"

namespace wayfern {

struct MacOSComputerPasteboardEntry {
  std::string type;  // the target's atom name ("UTF8_STRING", "text/html")
  std::string data;
  friend bool operator==(const MacOSComputerPasteboardEntry&, const MacOSComputerPasteboardEntry&) = default;
};

struct MacOSComputerKeyboardPasteboardTransaction {
  std::uint64_t id = 0;
  std::vector<MacOSComputerPasteboardEntry> items;  // the one item the X clipboard holds: its targets
  std::int64_t writtenChangeCount = 0;
  friend bool operator==(const MacOSComputerKeyboardPasteboardTransaction&,
                         const MacOSComputerKeyboardPasteboardTransaction&) = default;
};

class MacOSComputerX11Clipboard {
 public:
  static constexpr std::size_t kMaximumTypes = 64;
  static constexpr std::size_t kMaximumBytes = 16 * 1024 * 1024;
  static constexpr std::chrono::seconds kReadWait{2};
  static constexpr std::chrono::seconds kServerDeadline{5};

  static std::expected<std::unique_ptr<MacOSComputerX11Clipboard>, std::string> open(const std::string& displayName);
  ~MacOSComputerX11Clipboard();
  MacOSComputerX11Clipboard(const MacOSComputerX11Clipboard&) = delete;
  MacOSComputerX11Clipboard& operator=(const MacOSComputerX11Clipboard&) = delete;

  // `targetWindow`: a window of the client whose read counts; `onRead` runs (on the clipboard's
  // thread) after each such read, until the transaction ends.
  std::expected<MacOSComputerKeyboardPasteboardTransaction, ComputerKeyboardRoutingFailure> begin(
      const std::string& text, ComputerPasteFormat format, std::uint32_t targetWindow, std::function<void()> onRead,
      const std::stop_token& cancellation);
  // True once the target read the text; false when 2 s passed first, or `settled` said so before.
  std::expected<bool, ComputerKeyboardRoutingFailure> waitForRead(const MacOSComputerKeyboardPasteboardTransaction& transaction,
                                                                  const std::function<bool()>& settled,
                                                                  const MacOSComputerActionPause& pause,
                                                                  const std::stop_token& cancellation);
  std::expected<void, ComputerKeyboardRoutingFailure> restore(const MacOSComputerKeyboardPasteboardTransaction& transaction);

 private:
  struct Server;
  explicit MacOSComputerX11Clipboard(std::unique_ptr<Server> server);
  std::unique_ptr<Server> server_;
};

}  // namespace wayfern
