#pragma once
// One "Input.dispatchMouseEvent" of a pointer operation, sent to the tab itself (never a flat session),
// without a deadline of its own, and interrupted when the page opens a JavaScript dialog: a handler that
// opens one holds the event's answer until the dialog closes. The broker interrupts an event only on a
// tab whose dialogs an observer watches; elsewhere it waits for the session's deadline and ends as an
// unknown outcome.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/approvals/bindings/browser_page_geometry.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// The "button" text of DevTools: "left", "middle", "right".
std::string_view pointerButtonText(BrowserPagePointerButton button);
// The button's bit in "buttons" while it is held: left 1, right 2, middle 4.
std::int64_t pointerButtonBit(BrowserPagePointerButton button);

struct PointerMouseEvent {
  // "mouseMoved", "mousePressed" or "mouseReleased".
  std::string type;
  BrowserPageScrollPoint point;
  // "none" for a move without a button.
  std::string button = "none";
  std::int64_t buttons = 0;
  // Absent for moves.
  std::optional<std::int64_t> clickCount;
  std::int64_t modifiers = 0;

  // {"type", "x", "y", "button", "buttons", "modifiers"} and "clickCount" when set.
  foundation::JsonObject parameters() const;
  friend bool operator==(const PointerMouseEvent&, const PointerMouseEvent&) = default;
};

// Sends the event; its answer must be an empty object, else zurireviResponseInvalid
// ("Input.dispatchMouseEvent", "Input.dispatchMouseEvent response invalid"). The session's failures pass
// as they are (an interrupted command is browserCommandInterrupted).
std::expected<void, BrowserProgramFailure> sendPointerMouseEvent(CorvaneZurireviDebuggerPageSession& session,
                                                                 const PointerMouseEvent& event);

}  // namespace browser_provider
