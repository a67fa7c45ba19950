#include "app/computer_use/keyboard_input/keyboard_background_delivery.hpp"

#include <set>

#include "app/computer_use/keyboard_input/keyboard_background_text_target.hpp"
#include "app/computer_use/keyboard_input/keyboard_delivery_failures.hpp"
#include "app/computer_use/keyboard_input/x11_keyboard_layout.hpp"

namespace wayfern {

namespace {

using Reason = ComputerKeyboardRoutingFailure::Case;
using Failure = ComputerKeyboardRoutingFailure;
using Routing = ComputerScrollWindowRoutingFailure;
using Event = MacOSComputerKeyboardEvent;
using Delivery = MacOSComputerKeyboardBackgroundDelivery;
using Lease = MacOSComputerSyntheticBackgroundFocusLease;

Failure noBackgroundWay() { return keyboardBackgroundRouting(Routing::of(Routing::Case::frameworkUnavailable)); }

bool isText(const ComputerKeyboardAction& action) {
  return action.kind == ComputerKeyboardAction::Case::typeText || action.kind == ComputerKeyboardAction::Case::targetedText;
}

// X modifier masks: Shift, Control, Mod1 (Alt) and Mod5, where the usual keymaps put the third level.
constexpr std::uint16_t kShiftMask = 1U << 0;
constexpr std::uint16_t kControlMask = 1U << 2;
constexpr std::uint16_t kAltMask = 1U << 3;
constexpr std::uint16_t kLevelThreeMask = 1U << 7;

std::uint16_t modifierMask(std::uint64_t flags, bool fromText) {
  std::uint16_t mask = 0;
  if ((flags & keyboard_flags::shift) != 0) mask |= kShiftMask;
  // Command stands for Control, the X toolkits' shortcut modifier.
  if ((flags & (keyboard_flags::control | keyboard_flags::command)) != 0) mask |= kControlMask;
  if ((flags & keyboard_flags::option) != 0) mask |= fromText ? kLevelThreeMask : kAltMask;
  return mask;
}

// One action's key events sent to the window: a modifier event changes the mask the later keys carry
// (no modifier key is sent), and every key it pressed it releases on every path.
class SentKeys {
 public:
  SentKeys(platform::WindowAddressedKeys& keys, const MacOSComputerActionPause& pause, std::uint32_t windowID,
           const std::stop_token& cancellation)
      : keys_(keys), pause_(pause), windowID_(windowID), cancellation_(cancellation) {}
  SentKeys(const SentKeys&) = delete;
  SentKeys& operator=(const SentKeys&) = delete;
  ~SentKeys() { releaseAll(); }

  std::expected<void, Failure> post(const MacOSComputerKeyboardEventList& events) {
    for (const auto& event : events) {
      if (event.delayBeforeMicroseconds != 0) pause_.pause(std::chrono::microseconds(event.delayBeforeMicroseconds), cancellation_);
      if (cancellation_.stop_requested()) return failed(keyboardCancelled(sent_));
      const auto keycode = MacOSComputerX11KeyboardLayout::xKeycode(event.keyCode);
      switch (event.type) {
        case Event::Type::flagsChanged:
          state_ = modifierMask(event.restoresPhysicalModifiers ? 0 : event.flags, event.fromText);
          break;
        case Event::Type::keyDown:
          if (keycode == 0) return failed(Failure(Reason::eventCreationFailed));
          if (!send(keycode, true)) return failed(Failure(Reason::eventCreationFailed));
          pressed_.insert(keycode);
          break;
        case Event::Type::keyUp:
          if (pressed_.erase(keycode) != 0 && !send(keycode, false)) return failed(Failure(Reason::eventCreationFailed));
          break;
      }
    }
    return {};
  }

 private:
  bool send(std::uint8_t keycode, bool press) {
    sent_ = true;
    return keys_.postKey(windowID_, keycode, state_, press);
  }
  void releaseAll() {
    for (const auto keycode : pressed_) keys_.postKey(windowID_, keycode, state_, false);
    pressed_.clear();
  }
  std::unexpected<Failure> failed(Failure failure) {
    releaseAll();
    return std::unexpected(std::move(failure));
  }

  platform::WindowAddressedKeys& keys_;
  const MacOSComputerActionPause& pause_;
  std::uint32_t windowID_;
  const std::stop_token& cancellation_;
  std::uint16_t state_ = 0;
  std::set<std::uint8_t> pressed_;
  bool sent_ = false;
};

// The batch's one lease, taken when first needed and given back once.
class BatchLease {
 public:
  BatchLease(const MacOSComputerBlockingFocusLeases& leases, platform::WindowListQueries& windows, std::uint32_t windowID,
             std::optional<foundation::Uuid> programID)
      : leases_(leases), windows_(windows), windowID_(windowID), programID_(programID) {}
  BatchLease(const BatchLease&) = delete;
  BatchLease& operator=(const BatchLease&) = delete;

  // Held and valid for the next delivery to `owner`'s window.
  std::expected<void, Failure> hold(std::int32_t owner) {
    if (!lease_) {
      const auto frame = keyboardWindowFrame(windows_, windowID_);
      if (!frame) return std::unexpected(frame.error());
      auto taken = leases_.lease(owner, windowID_, false, *frame, programID_);
      if (!taken) return std::unexpected(keyboardBackgroundRouting(taken.error()));
      lease_ = std::move(*taken);
    }
    if (auto valid = leases_.validate(*lease_); !valid) return std::unexpected(keyboardBackgroundRouting(valid.error()));
    return {};
  }
  // The release's failure, when one was held and its release failed.
  std::optional<Routing> giveBack() {
    if (!lease_) return std::nullopt;
    auto released = leases_.release(*lease_, programID_);
    lease_.reset();
    if (!released) return released.error();
    return std::nullopt;
  }
  ~BatchLease() { giveBack(); }

 private:
  const MacOSComputerBlockingFocusLeases& leases_;
  platform::WindowListQueries& windows_;
  std::uint32_t windowID_;
  // The program that keeps the lease until it ends, when the batch serves one.
  std::optional<foundation::Uuid> programID_;
  std::optional<Lease> lease_;
};

}  // namespace

std::expected<ComputerKeyboardResult, ComputerKeyboardFailure> Delivery::execute(const ComputerKeyboardRequest& request,
                                                                                 const KeyActions& keyActions,
                                                                                 const std::stop_token& cancellation) const {
  const auto windowID = request.windowID;
  ComputerKeyboardResult result;
  result.delivery = ComputerKeyboardDelivery::background;
  const auto failed = [&](std::size_t index, std::int64_t completed, Failure reason) {
    ComputerKeyboardFailure failure;
    failure.failedIndex = static_cast<std::int64_t>(index);
    failure.eventsSubmitted = completed;
    failure.windowID = windowID;
    failure.delivery = ComputerKeyboardDelivery::background;
    failure.reason = std::move(reason);
    return std::unexpected(std::move(failure));
  };
  if (parts_.leases == nullptr) return failed(0, 0, noBackgroundWay());
  BatchLease lease(*parts_.leases, parts_.windows, windowID, request.programID);
  // The failure of action `index` once the lease is given back, with a failed release next to it.
  const auto failedAfterRelease = [&](std::size_t index, Failure reason) {
    if (const auto release = lease.giveBack()) {
      reason = wrappedKeyboardFailure(Reason::deliveryAndCleanupFailed, std::move(reason), keyboardBackgroundRouting(*release));
    }
    return failed(index, static_cast<std::int64_t>(index), std::move(reason));
  };

  std::optional<std::int32_t> expectedOwner;
  for (std::size_t index = 0; index < request.actions.size(); ++index) {
    const auto& action = request.actions[index];
    if (cancellation.stop_requested()) return failedAfterRelease(index, keyboardCancelled(false));
    const auto owner = keyboardWindowOwner(parts_.windows, windowID);
    if (!owner) return failedAfterRelease(index, owner.error());
    if (expectedOwner && *expectedOwner != *owner) {
      Failure changed(Reason::windowOwnerChanged);
      changed.expectedProcessID = *expectedOwner;
      changed.actualProcessID = *owner;
      return failedAfterRelease(index, changed);
    }
    const bool takesKeys = parts_.keys != nullptr && parts_.keys->takesKeys(windowID);
    if (!takesKeys && !(isText(action) && parts_.accessibility != nullptr)) return failedAfterRelease(index, noBackgroundWay());
    if (auto held = lease.hold(*owner); !held) return failedAfterRelease(index, held.error());

    std::optional<MacOSComputerKeyboardBackgroundTextTarget> target;
    if (isText(action) && parts_.accessibility != nullptr) {
      using TextTarget = MacOSComputerKeyboardBackgroundTextTarget;
      if (!action.focus) {
        target = TextTarget::focused(*parts_.accessibility, *owner, windowID);
      } else if (const auto frame = keyboardWindowFrame(parts_.windows, windowID); frame) {
        target = TextTarget::atPoint(*parts_.accessibility, *owner, windowID, {frame->x + action.focus->x, frame->y + action.focus->y});
      }
    }
    if (target) {
      if (auto typed = target->type(*parts_.accessibility, action.text); !typed) {
        const auto code = AccessibilityFailureCode::fromStatus(platform::accessibilityStatus(typed.error()));
        return failedAfterRelease(index, keyboardBackgroundRouting(Routing::accessibility(Routing::Case::accessibilityFocusWriteFailed, code)));
      }
    } else if (!takesKeys) {
      return failedAfterRelease(index, noBackgroundWay());
    } else {
      SentKeys sent(*parts_.keys, parts_.pause, windowID, cancellation);
      const PostKeys post = [&sent](const MacOSComputerKeyboardEventList& events) { return sent.post(events); };
      std::expected<void, Failure> delivered;
      if (action.kind == ComputerKeyboardAction::Case::paste) {
        delivered = keyActions.paste(action, *owner, post, result);
      } else if (auto events = keyActions.events(action); !events) {
        delivered = std::unexpected(events.error());
      } else {
        delivered = post(*events);
      }
      if (!delivered) return failedAfterRelease(index, delivered.error());
    }
    if (!parts_.pause.pause(kSettleAfterDelivery, cancellation)) return failedAfterRelease(index, keyboardCancelled(true));
    expectedOwner = *owner;
  }
  if (const auto release = lease.giveBack()) {
    const auto count = static_cast<std::int64_t>(request.actions.size());
    return failed(request.actions.size() - 1, count, keyboardBackgroundRouting(*release));
  }
  return result;
}

}  // namespace wayfern
