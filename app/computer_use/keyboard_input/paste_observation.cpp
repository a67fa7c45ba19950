#include "app/computer_use/keyboard_input/paste_observation.hpp"

#include <mutex>

namespace wayfern {

namespace {

// An attribute the element does not have, or has no value of, leaves its field empty; any other
// error, or a value of another kind, makes the snapshot unreadable.
template <typename Value, typename Read>
bool readField(platform::AccessibilityResult<platform::AccessibilityValue> read, Read&& take) {
  if (!read) {
    return read.error() == platform::AccessibilityError::attributeUnsupported ||
           read.error() == platform::AccessibilityError::noValue;
  }
  const auto* value = read->as<Value>();
  if (value == nullptr) return false;
  take(*value);
  return true;
}

}  // namespace

struct MacOSComputerPasteObservation::Signal {
  std::mutex mutex;
  bool prepared = false;
  bool read = false;
  bool notified = false;
};

std::optional<MacOSComputerPasteObservation::Snapshot> MacOSComputerPasteObservation::Snapshot::read(
    platform::AccessibilityClient& client, const platform::AccessibilityElement& element) {
  Snapshot snapshot;
  if (!readField<platform::AccessibilityRange>(client.copyAttributeValue(element, "AXSelectedTextRange"),
                                               [&](const platform::AccessibilityRange& range) {
                                                 snapshot.location = range.location;
                                                 snapshot.length = range.length;
                                               })) {
    return std::nullopt;
  }
  if (!readField<std::int64_t>(client.copyAttributeValue(element, "AXNumberOfCharacters"),
                               [&](std::int64_t characters) { snapshot.characters = characters; })) {
    return std::nullopt;
  }
  if (!snapshot.location && !snapshot.characters) return std::nullopt;
  return snapshot;
}

MacOSComputerPasteObservation::MacOSComputerPasteObservation(platform::AccessibilityClient& client, std::int32_t processID,
                                                             std::uint32_t windowID)
    : client_(client), signal_(std::make_shared<Signal>()) {
  const auto application = client_.applicationElement(processID);
  if (!client_.setMessagingTimeout(application, 0.05)) return;
  if (const auto focused = client_.copyAttributeValue(application, "AXFocusedUIElement")) {
    if (const auto* element = focused->as<platform::AccessibilityElement>()) {
      const auto window = client_.copyAttributeValue(*element, "AXWindow");
      const auto* windowElement = window ? window->as<platform::AccessibilityElement>() : nullptr;
      if (windowElement != nullptr && client_.windowNumber(*windowElement) == windowID) {
        focusedElement_ = *element;
        baseline_ = Snapshot::read(client_, *element);
      }
    }
  }
  std::weak_ptr<Signal> weak = signal_;
  const auto observer = client_.createObserver(processID, [weak](const platform::AccessibilityNotification&) {
    const auto signal = weak.lock();
    if (!signal) return;
    const std::lock_guard lock(signal->mutex);
    if (signal->prepared && signal->read) signal->notified = true;
  });
  if (!observer) return;
  const bool selection = client_.addNotification(*observer, application, "AXSelectedTextChanged").has_value();
  const bool value = client_.addNotification(*observer, application, "AXValueChanged").has_value();
  if (selection || value) {
    observer_ = *observer;
  } else {
    client_.destroyObserver(*observer);
  }
}

MacOSComputerPasteObservation::~MacOSComputerPasteObservation() {
  if (observer_) client_.destroyObserver(*observer_);
}

void MacOSComputerPasteObservation::markPrepared() {
  const std::lock_guard lock(signal_->mutex);
  signal_->prepared = true;
}

void MacOSComputerPasteObservation::markRead() {
  const std::lock_guard lock(signal_->mutex);
  signal_->read = true;
}

bool MacOSComputerPasteObservation::hasSettled() {
  {
    const std::lock_guard lock(signal_->mutex);
    if (signal_->notified) {
      reason_ = ComputerPasteSettlement::applicationNotification;
      return true;
    }
  }
  if (!baseline_ || !focusedElement_) return false;
  const auto now = Snapshot::read(client_, *focusedElement_);
  if (!now || *now == *baseline_) return false;
  reason_ = ComputerPasteSettlement::focusedTextStateChanged;
  return true;
}

ComputerPasteSettlement MacOSComputerPasteObservation::finish() {
  const bool observed = observing();
  if (observer_) client_.destroyObserver(*observer_);
  observer_.reset();
  focusedElement_.reset();
  baseline_.reset();
  if (reason_) return *reason_;
  return observed ? ComputerPasteSettlement::timedOut : ComputerPasteSettlement::unavailable;
}

}  // namespace wayfern
