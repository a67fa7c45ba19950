#pragma once
// WindowChangeSignals: a trigger each time the window system announces something that may change what
// the window list reads for one window (its frame, its state, its stacking, its desktop, its end), so
// that a reader of the list reads it again then rather than on a timer. Handlers run on the main
// context. Observing never waits for the server: what happens before it has taken the window's
// selections is announced by nothing, and a caller keeps a slow look of its own for that.
#include <cstdint>
#include <functional>

namespace platform {

using WindowChangeToken = std::uint64_t;
using WindowChangeHandler = std::function<void(std::uint32_t windowID)>;

class WindowChangeSignals {
 public:
  virtual ~WindowChangeSignals() = default;
  // Tokens are never 0 and never reused.
  virtual WindowChangeToken observeWindowChanges(std::uint32_t windowID, WindowChangeHandler handler) = 0;
  // An unknown token does nothing. After it returns the handler is not called again.
  virtual void removeWindowChangeObserver(WindowChangeToken token) = 0;
};

}  // namespace platform
