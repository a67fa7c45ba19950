#pragma once
// What a composer focus request listens to: this application's own clicks, key presses and modifier
// changes, clicks in other applications, and which application the desktop activates. Main thread;
// every handler runs there. An install that the desktop refuses gives no token.
#include <cstdint>
#include <functional>
#include <optional>

namespace wayfern {

struct ConversationComposerFocusLocalEvent {
  enum class Kind { pointerPressed, keyPressed, modifiersChanged };
  Kind kind = Kind::keyPressed;
  // With `modifiersChanged`: whether the shortcut modifier (Control, the application's Command) is down.
  bool commandDown = false;
};

class ConversationComposerFocusEvents {
 public:
  using Token = std::uint64_t;

  virtual ~ConversationComposerFocusEvents() = default;
  virtual bool isCommandDown() const = 0;
  virtual std::int32_t ownProcessID() const = 0;
  // Events are passed on to their targets unchanged.
  virtual std::optional<Token> addLocalMonitor(std::function<void(const ConversationComposerFocusLocalEvent&)> handler) = 0;
  virtual std::optional<Token> addGlobalMonitor(std::function<void()> pointerPressedElsewhere) = 0;
  // The process of each application activated from now on, when the desktop names one.
  virtual Token observeActivations(std::function<void(std::optional<std::int32_t> processID)> handler) = 0;
  // Safe for a token already removed.
  virtual void remove(Token token) = 0;
};

}  // namespace wayfern
