#include "app/computer_use/keyboard_input/xtest_keyboard_executor.hpp"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/computer_use/input/foreground/exact_window_foreground_preparer.hpp"
#include "app/computer_use/keyboard_input/keyboard_background_delivery.hpp"
#include "app/computer_use/keyboard_input/keyboard_delivery_failures.hpp"
#include "app/computer_use/keyboard_input/keyboard_delivery_gate.hpp"
#include "app/computer_use/keyboard_input/keyboard_event_factory.hpp"
#include "app/computer_use/keyboard_input/keyboard_key_resolver.hpp"
#include "app/computer_use/keyboard_input/paste_observation.hpp"
#include "app/computer_use/keyboard_input/x11_clipboard.hpp"
#include "app/computer_use/keyboard_input/x11_keyboard_layout.hpp"
#include "app/computer_use/input/xtest/xtest_connection.hpp"
#include "platform/desktop/record_value.hpp"
#include "platform/desktop/x11/x11_key_receipts.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {

namespace {

using Reason = ComputerKeyboardRoutingFailure::Case;
using Failure = ComputerKeyboardRoutingFailure;
using Event = MacOSComputerKeyboardEvent;
using Executor = MacOSComputerXTestKeyboardExecutor;

platform::X11Deadline keyboardDeadline() { return std::chrono::steady_clock::now() + kXTestServerDeadline; }

// The owner of the active window, for a mismatch report; nullopt when none is active.
std::optional<std::int32_t> activeOwner(const Executor::Parts& parts) {
  const auto active = parts.activation.activeWindow();
  if (!active) return std::nullopt;
  const auto owner = keyboardWindowOwner(parts.windows, *active);
  return owner ? std::optional<std::int32_t>(*owner) : std::optional<std::int32_t>(0);
}

// The window still exists with owner P and is the active window.
std::expected<void, Failure> proveTarget(const Executor::Parts& parts, std::uint32_t windowID, std::int32_t owner) {
  const auto current = keyboardWindowOwner(parts.windows, windowID);
  if (!current) return std::unexpected(current.error());
  if (*current != owner) {
    Failure failure(Reason::windowOwnerChanged);
    failure.expectedProcessID = owner;
    failure.actualProcessID = *current;
    return std::unexpected(failure);
  }
  if (parts.activation.activeWindow() != windowID) {
    Failure failure(Reason::foregroundApplicationMismatch);
    failure.actualProcess = activeOwner(parts);
    return std::unexpected(failure);
  }
  return {};
}

// The X keysym of one code point: Latin-1 directly, everything else in the Unicode keysym range.
xcb_keysym_t keysymOf(char32_t codePoint) {
  if ((codePoint >= 0x20 && codePoint <= 0x7E) || (codePoint >= 0xA0 && codePoint <= 0xFF)) return codePoint;
  return 0x01000000 + codePoint;
}

std::vector<char32_t> codePoints(const std::vector<char16_t>& units) {
  std::vector<char32_t> points;
  for (std::size_t index = 0; index < units.size(); ++index) {
    const char16_t unit = units[index];
    if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < units.size() && units[index + 1] >= 0xDC00 && units[index + 1] <= 0xDFFF) {
      points.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[index + 1] - 0xDC00));
      ++index;
    } else {
      points.push_back(unit);
    }
  }
  return points;
}

// One action's events posted to the server behind its delivery gate: the target proved and the routing
// checked before every key-down and modifier event, every key counted, and their receipt awaited.
// Whatever it pressed it releases, and the keycodes it lent it gives back, on every path.
class KeyPoster {
 public:
  KeyPoster(platform::XcbConnection& connection, const MacOSComputerX11KeyboardLayout& layout, const Executor::Parts& parts,
            MacOSComputerKeyboardDeliveryGate& gate, const std::stop_token& cancellation)
      : connection_(connection), layout_(layout), parts_(parts), gate_(gate), cancellation_(cancellation) {}
  KeyPoster(const KeyPoster&) = delete;
  KeyPoster& operator=(const KeyPoster&) = delete;
  ~KeyPoster() { giveBackKeycodes(); }

  std::expected<void, Failure> post(const MacOSComputerKeyboardEventList& events, std::uint32_t windowID, std::int32_t owner) {
    for (std::size_t index = 0; index < events.size(); ++index) {
      const auto& event = events[index];
      const auto submitted = static_cast<std::int64_t>(index);
      if (event.delayBeforeMicroseconds != 0 && !cancellation_.stop_requested()) {
        parts_.pause.pause(std::chrono::microseconds(event.delayBeforeMicroseconds), cancellation_);
      }
      if (cancellation_.stop_requested()) return cleanup(keyboardCancelled(posted_));
      // A modifier event that changes nothing sends nothing: there is nothing to prove or confirm.
      if (event.type == Event::Type::flagsChanged && !changesModifiers(event)) continue;
      if (event.type != Event::Type::keyUp && !event.restoresPhysicalModifiers) {
        if (auto proved = proveTarget(parts_, windowID, owner); !proved) {
          return cleanup(wrappedKeyboardFailure(Reason::inputTargetChanged, proved.error(), std::nullopt, submitted));
        }
        if (auto routed = gate_.check(); !routed) {
          return cleanup(wrappedKeyboardFailure(Reason::inputTargetChanged, routed.error(), std::nullopt, submitted));
        }
      }
      if (auto applied = apply(event); !applied) return cleanup(applied.error());
      posted_ = true;
      // A key-up or modifier restore is confirmed with the next proved event's receipt, or the last.
      const bool proved = event.type != Event::Type::keyUp && !event.restoresPhysicalModifiers;
      if (!proved && index + 1 != events.size()) continue;
      if (!xtestRoundTrip(connection_)) {
        return cleanup(wrappedKeyboardFailure(Reason::inputTargetChanged, Failure(Reason::foregroundDeliveryUnconfirmed), std::nullopt,
                               submitted + 1));
      }
      if (auto received = gate_.waitForReceipt(parts_.pause); !received) {
        return cleanup(wrappedKeyboardFailure(Reason::inputTargetChanged, received.error(), std::nullopt, submitted + 1));
      }
    }
    return {};
  }

 private:
  std::expected<void, Failure> apply(const Event& event) {
    switch (event.type) {
      case Event::Type::flagsChanged:
        holdModifiers(event.restoresPhysicalModifiers ? 0 : event.flags, event.fromText);
        return {};
      case Event::Type::keyDown:
        if (event.unicodeChunk) return typeUnicode(event.unicode);
        return press(event.keyCode);
      case Event::Type::keyUp:
        if (event.unicodeChunk) return {};
        if (const auto keycode = MacOSComputerX11KeyboardLayout::xKeycode(event.keyCode); pressed_.erase(keycode) != 0) {
          fake(XCB_KEY_RELEASE, keycode);
        }
        return {};
    }
    return {};
  }

  std::expected<void, Failure> press(std::uint16_t virtualKey) {
    const auto keycode = MacOSComputerX11KeyboardLayout::xKeycode(virtualKey);
    if (keycode == 0) return std::unexpected(Failure(Reason::eventCreationFailed));
    fake(XCB_KEY_PRESS, keycode);
    pressed_.insert(keycode);
    return {};
  }

  std::set<std::uint8_t> modifierKeys(std::uint64_t flags, bool fromText) const {
    std::set<std::uint8_t> wanted;
    const auto want = [&](std::uint64_t flag, std::uint8_t keycode) {
      if ((flags & flag) != 0 && keycode != 0) wanted.insert(keycode);
    };
    want(keyboard_flags::shift, layout_.shiftKeycode());
    want(keyboard_flags::control | keyboard_flags::command, layout_.controlKeycode());
    want(keyboard_flags::option, fromText ? layout_.levelThreeKeycode() : layout_.altKeycode());
    return wanted;
  }

  bool changesModifiers(const Event& event) const {
    return modifierKeys(event.restoresPhysicalModifiers ? 0 : event.flags, event.fromText) != modifiers_;
  }

  // Presses the modifier keys of `flags` that are not held yet and lets go of the others it holds.
  void holdModifiers(std::uint64_t flags, bool fromText) {
    const auto wanted = modifierKeys(flags, fromText);
    for (auto held = modifiers_.begin(); held != modifiers_.end();) {
      if (wanted.contains(*held)) {
        ++held;
        continue;
      }
      fake(XCB_KEY_RELEASE, *held);
      held = modifiers_.erase(held);
    }
    for (const auto keycode : wanted) {
      if (modifiers_.insert(keycode).second) fake(XCB_KEY_PRESS, keycode);
    }
  }

  // Each character on a keycode of its own for the whole action, so a target that reads the mapping
  // late still finds the character its key stood for.
  std::expected<void, Failure> typeUnicode(const std::vector<char16_t>& chunk) {
    if (layout_.spareKeycodes().empty()) return std::unexpected(Failure(Reason::eventCreationFailed));
    std::vector<std::uint8_t> keycodes;
    bool lentNow = false;
    // Types the characters gathered so far, once the target has had time to read the new mapping.
    const auto flush = [&]() -> bool {
      if (lentNow) {
        if (!xtestRoundTrip(connection_)) return false;
        parts_.pause.pause(Executor::kLentKeycodeSettle, {});
      }
      for (const auto keycode : keycodes) {
        fake(XCB_KEY_PRESS, keycode);
        fake(XCB_KEY_RELEASE, keycode);
      }
      keycodes.clear();
      lentNow = false;
      return true;
    };
    for (const auto point : codePoints(chunk)) {
      auto found = lent_.find(point);
      if (found == lent_.end()) {
        if (nextSpare_ >= layout_.spareKeycodes().size()) {
          // Every spare keycode is lent: type what waits, then give them all back.
          if (!flush()) return std::unexpected(Failure(Reason::eventCreationFailed));
          giveBackKeycodes();
        }
        const auto keycode = layout_.spareKeycodes()[nextSpare_++];
        const std::vector<xcb_keysym_t> keysyms(layout_.keysymsPerKeycode(), keysymOf(point));
        xcb_change_keyboard_mapping(connection_.raw(), 1, keycode, layout_.keysymsPerKeycode(), keysyms.data());
        found = lent_.emplace(point, keycode).first;
        lentNow = true;
      }
      keycodes.push_back(found->second);
    }
    if (!flush()) return std::unexpected(Failure(Reason::eventCreationFailed));
    return {};
  }

  void giveBackKeycodes() {
    if (lent_.empty()) return;
    xtestRoundTrip(connection_);
    parts_.pause.pause(Executor::kLentKeycodeSettle, {});
    const std::vector<xcb_keysym_t> none(layout_.keysymsPerKeycode(), XCB_NO_SYMBOL);
    for (const auto& [point, keycode] : lent_) {
      xcb_change_keyboard_mapping(connection_.raw(), 1, keycode, layout_.keysymsPerKeycode(), none.data());
    }
    lent_.clear();
    nextSpare_ = 0;
    xtestRoundTrip(connection_);
  }

  // Releases what this action holds; a cleanup the server does not confirm joins the failure.
  std::unexpected<Failure> cleanup(Failure failure) {
    // The gate judges the action's keys, not the releases that end it.
    cleaningUp_ = true;
    for (const auto keycode : pressed_) fake(XCB_KEY_RELEASE, keycode);
    pressed_.clear();
    holdModifiers(0, false);
    giveBackKeycodes();
    if (!xtestRoundTrip(connection_)) {
      return std::unexpected(
          wrappedKeyboardFailure(Reason::deliveryAndCleanupFailed, std::move(failure), Failure(Reason::eventCreationFailed)));
    }
    return std::unexpected(std::move(failure));
  }

  void fake(std::uint8_t type, std::uint8_t keycode) {
    if (!cleaningUp_) gate_.tag();
    xcb_test_fake_input(connection_.raw(), type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }

  platform::XcbConnection& connection_;
  const MacOSComputerX11KeyboardLayout& layout_;
  const Executor::Parts& parts_;
  MacOSComputerKeyboardDeliveryGate& gate_;
  const std::stop_token& cancellation_;
  bool posted_ = false;
  bool cleaningUp_ = false;
  std::set<std::uint8_t> pressed_;
  std::set<std::uint8_t> modifiers_;
  std::map<char32_t, std::uint8_t> lent_;
  std::size_t nextSpare_ = 0;
};

bool hasFocusPoint(const ComputerKeyboardAction& action) { return action.focus.has_value(); }

// The action's key events on the layout the text is typed with; a paste is Command+V.
std::expected<MacOSComputerKeyboardEventList, Failure> actionEvents(const ComputerKeyboardAction& action,
                                                                    const MacOSComputerX11KeyboardLayout& layout,
                                                                    ComputerKeyboardDelivery delivery) {
  switch (action.kind) {
    case ComputerKeyboardAction::Case::press:
    case ComputerKeyboardAction::Case::targetedPress:
      return MacOSComputerKeyboardEventFactory::keyPressEvents(action.key, action.modifiers, action.count);
    case ComputerKeyboardAction::Case::paste:
      return MacOSComputerKeyboardEventFactory::keyPressEvents("v", {ComputerKeyboardModifier::command}, 1);
    case ComputerKeyboardAction::Case::typeText:
    case ComputerKeyboardAction::Case::targetedText: {
      const auto units = MacOSComputerKeyboardTextSplit::splitUnits(
          MacOSComputerKeyboardTextSplit::utf16(action.text), [&](char16_t unit) { return layout.layoutKey(unit); });
      return MacOSComputerKeyboardEventFactory::textEvents(units, delivery);
    }
  }
  return std::unexpected(Failure(Reason::eventCreationFailed));
}

// Whether the target read the clipboard of the batch's pastes, once all of them were delivered.
void notePasteboardRead(const ComputerKeyboardRequest& request, ComputerKeyboardResult& result) {
  const bool pasted = std::ranges::any_of(request.actions, [](const ComputerKeyboardAction& action) {
    return action.kind == ComputerKeyboardAction::Case::paste;
  });
  if (!pasted) return;
  const bool missed = std::ranges::any_of(result.warnings, [](const Failure& warning) {
    return warning.kind == Reason::pasteboardReadNotObserved;
  });
  result.pasteboardRead = missed ? ComputerPasteboardReadObservation::notObserved : ComputerPasteboardReadObservation::observed;
}

}  // namespace

std::expected<std::unique_ptr<Executor>, std::string> Executor::open(const std::string& displayName, Parts parts) {
  auto connection = openXTestConnection(displayName, "keyboard input");
  if (!connection) return std::unexpected(connection.error());
  auto& opened = **connection;
  const bool xkbUsable = MacOSComputerX11KeyboardLayout::useExtension(opened, keyboardDeadline());
  if (!xkbUsable) {
    return std::unexpected("the X display " + displayName + " offers no XKB extension, which keyboard layouts need");
  }
  auto clipboard = MacOSComputerX11Clipboard::open(displayName);
  if (!clipboard) return std::unexpected(clipboard.error());
  // Without receipts every foreground delivery is refused by its gate; the background needs none.
  auto receipts = platform::X11KeyReceipts::open(displayName, kXTestServerDeadline);
  return std::unique_ptr<Executor>(new Executor(std::move(*connection), std::move(*clipboard),
                                                receipts ? std::move(*receipts) : nullptr, parts));
}

Executor::MacOSComputerXTestKeyboardExecutor(std::unique_ptr<platform::XcbConnection> connection,
                                             std::unique_ptr<MacOSComputerX11Clipboard> clipboard,
                                             std::unique_ptr<platform::X11KeyReceipts> receipts, Parts parts)
    : connection_(std::move(connection)), clipboard_(std::move(clipboard)), receipts_(std::move(receipts)), parts_(parts) {}

Executor::~MacOSComputerXTestKeyboardExecutor() = default;

std::expected<void, Failure> Executor::startGate(MacOSComputerKeyboardDeliveryGate& gate) const {
  if (!receipts_ || !receipts_->drain()) return gate.start(nullptr, nullptr);
  return gate.start([this] { return receipts_->take(); }, [this] { return receipts_->routing(); });
}

std::expected<void, Failure> Executor::paste(const ComputerKeyboardAction& action, std::uint32_t windowID, std::int32_t owner,
                                             const MacOSComputerKeyboardEventList& keys, const PostKeys& post,
                                             ComputerKeyboardResult& result, const std::stop_token& cancellation) const {
  std::optional<MacOSComputerPasteObservation> observation;
  if (parts_.accessibility != nullptr) observation.emplace(*parts_.accessibility, owner, windowID);
  auto transaction = clipboard_->begin(
      action.text, action.format, windowID,
      [&observation] {
        if (observation) observation->markRead();
      },
      cancellation);
  if (!transaction) return std::unexpected(transaction.error());
  if (observation) observation->markPrepared();
  auto posted = post(keys);
  std::function<bool()> settled;
  if (observation && observation->observing()) settled = [&observation] { return observation->hasSettled(); };
  const auto read = posted ? clipboard_->waitForRead(*transaction, settled, parts_.pause, cancellation)
                           : std::expected<bool, Failure>(std::unexpected(posted.error()));
  const auto restored = clipboard_->restore(*transaction);
  const auto settlement = observation ? observation->finish() : ComputerPasteSettlement::unavailable;
  if (!read) {
    if (!restored) return std::unexpected(wrappedKeyboardFailure(Reason::deliveryAndCleanupFailed, read.error(), restored.error()));
    return std::unexpected(read.error());
  }
  if (!*read) result.warnings.emplace_back(Reason::pasteboardReadNotObserved);
  if (!restored) result.warnings.push_back(restored.error());
  result.pasteSettlements.push_back(settlement);
  return {};
}

std::expected<ComputerKeyboardResult, ComputerKeyboardFailure> Executor::execute(const ComputerKeyboardRequest& request,
                                                                                 const std::stop_token& cancellation) const {
  const std::lock_guard lock(delivering_);
  const auto delivery = request.delivery.value_or(ComputerKeyboardDelivery::background);
  bool focusClicked = false;
  const auto failed = [&](std::size_t index, std::int64_t completed, Failure reason) {
    ComputerKeyboardFailure failure;
    failure.failedIndex = static_cast<std::int64_t>(index);
    failure.eventsSubmitted = completed;
    failure.windowID = request.windowID;
    failure.delivery = delivery;
    failure.focusClickSubmitted = focusClicked;
    failure.reason = std::move(reason);
    return std::unexpected(std::move(failure));
  };
  for (std::size_t index = 0; index < request.actions.size(); ++index) {
    const auto& action = request.actions[index];
    const bool keyed = action.kind == ComputerKeyboardAction::Case::press || action.kind == ComputerKeyboardAction::Case::targetedPress;
    if (keyed && !MacOSComputerKeyboardKeyResolver::resolve(action.key)) return failed(index, 0, Failure(Reason::keyUnsupported));
  }
  // The layout is read again for every action, so that a layout switch counts at once.
  const auto eventsOf = [&](const ComputerKeyboardAction& action) -> std::expected<MacOSComputerKeyboardEventList, Failure> {
    const auto layout = MacOSComputerX11KeyboardLayout::read(*connection_, keyboardDeadline());
    if (!layout) return std::unexpected(Failure(Reason::keyboardLayoutUnavailable));
    return actionEvents(action, *layout, delivery);
  };

  if (delivery == ComputerKeyboardDelivery::background) {
    const MacOSComputerKeyboardBackgroundDelivery background(
        {parts_.windows, parts_.pause, parts_.accessibility, parts_.backgroundFocus, parts_.backgroundKeys});
    const MacOSComputerKeyboardBackgroundDelivery::KeyActions keyActions{
        eventsOf, [&](const ComputerKeyboardAction& action, std::int32_t owner, const PostKeys& post,
                      ComputerKeyboardResult& result) -> std::expected<void, Failure> {
          const auto keys = eventsOf(action);
          if (!keys) return std::unexpected(keys.error());
          return paste(action, request.windowID, owner, *keys, post, result, cancellation);
        }};
    auto delivered = background.execute(request, keyActions, cancellation);
    if (delivered) notePasteboardRead(request, *delivered);
    return delivered;
  }

  ComputerKeyboardResult result;
  result.delivery = delivery;
  std::optional<std::int32_t> expectedOwner;
  // The keyboard is the target's for the whole batch: the first action's moment gives it back to the
  // person once the last key went, or the batch failed, not between two keys of it.
  std::optional<MacOSComputerExactWindowForegroundPreparer::Moment> batch;
  for (std::size_t index = 0; index < request.actions.size(); ++index) {
    const auto& action = request.actions[index];
    const auto completed = static_cast<std::int64_t>(index);
    if (cancellation.stop_requested()) return failed(index, completed, keyboardCancelled(false));

    auto layout = MacOSComputerX11KeyboardLayout::read(*connection_, keyboardDeadline());
    if (!layout) return failed(index, completed, Failure(Reason::keyboardLayoutUnavailable));
    const auto events = actionEvents(action, *layout, delivery);
    if (!events) return failed(index, completed, events.error());

    const auto owner = keyboardWindowOwner(parts_.windows, request.windowID);
    if (!owner) return failed(index, completed, owner.error());
    if (expectedOwner && *expectedOwner != *owner) {
      Failure changed(Reason::windowOwnerChanged);
      changed.expectedProcessID = *expectedOwner;
      changed.actualProcessID = *owner;
      return failed(index, completed, changed);
    }

    // Started before the window is raised, so a delivery the gate cannot watch moves no focus.
    MacOSComputerKeyboardDeliveryGate gate(*owner, *owner);
    if (auto started = startGate(gate); !started) return failed(index, completed, started.error());

    const MacOSComputerExactWindowForegroundPreparer foreground(parts_.activation, parts_.pause);
    auto moment = foreground.prepare(request.windowID, *owner, cancellation, MacOSComputerExactWindowForegroundPreparer::Input::keyboard);
    if (!moment) {
      return failed(index, completed, foregroundPreparationFailure<Failure>(moment.error()));
    }
    if (!batch) batch = std::move(*moment);
    if (auto proved = proveTarget(parts_, request.windowID, *owner); !proved) return failed(index, completed, proved.error());

    if (hasFocusPoint(action)) {
      ComputerPointerAction click;
      click.kind = ComputerPointerAction::Case::click;
      click.point = *action.focus;
      const auto clicked = parts_.pointer.execute({request.windowID, ComputerPointerDelivery::foregroundOnly, {click}}, cancellation);
      if (!clicked) {
        Failure pointer(Reason::focusPointer);
        pointer.pointer = clicked.error().reason;
        return failed(index, completed, pointer);
      }
      focusClicked = true;
      if (!parts_.pause.pause(kFocusClickSettle, cancellation)) return failed(index, completed, keyboardCancelled(true));
      if (auto proved = proveTarget(parts_, request.windowID, *owner); !proved) return failed(index, completed, proved.error());
    }

    KeyPoster poster(*connection_, *layout, parts_, gate, cancellation);
    const PostKeys post = [&](const MacOSComputerKeyboardEventList& keys) { return poster.post(keys, request.windowID, *owner); };
    const auto delivered = action.kind == ComputerKeyboardAction::Case::paste
                               ? paste(action, request.windowID, *owner, *events, post, result, cancellation)
                               : post(*events);
    gate.close();
    if (!delivered) return failed(index, completed, delivered.error());
    expectedOwner = *owner;
  }
  notePasteboardRead(request, result);
  return result;
}

}  // namespace wayfern
