#include "platform/accessibility/simulated/simulated_accessibility.hpp"

#include <algorithm>
#include <cmath>

#include "foundation/contract/contract_violation.hpp"

namespace platform {

namespace {

constexpr std::string_view kSimulatedPeerPrefix = "simulated:";
constexpr std::string_view kPositionAttribute = "AXPosition";
constexpr std::string_view kSizeAttribute = "AXSize";
constexpr std::string_view kMinimizedAttribute = "AXMinimized";
constexpr std::string_view kRoleAttribute = "AXRole";

MainContextPost simulatedPostOrImmediate(MainContextPost post) {
  if (post) return post;
  return [](std::function<void()> work) { work(); };
}

}  // namespace

SimulatedAccessibility::Attribute SimulatedAccessibility::simulatedAttribute(
    AccessibilityResult<AccessibilityValue> value, bool settable, std::size_t reads) {
  Attribute attribute{std::move(value)};
  attribute.settable = settable;
  attribute.reads = reads;
  return attribute;
}

SimulatedAccessibility::Attribute* SimulatedAccessibility::Element::find(std::string_view attribute) {
  for (auto& [name, entry] : attributes) {
    if (name == attribute) return &entry;
  }
  return nullptr;
}

SimulatedAccessibility::SimulatedAccessibility(foundation::VirtualClock* clock, SimulatedDesktop* desktop,
                                               MainContextPost post)
    : clock_(clock),
      desktop_(desktop),
      observers_(std::make_shared<AccessibilityObservers>(simulatedPostOrImmediate(std::move(post)))) {}

SimulatedAccessibility::~SimulatedAccessibility() {
  if (desktop_ == nullptr) return;
  for (const auto token : windowObservations_) desktop_->removeWindowObserver(token);
}

// --- the world ---

AccessibilityElement SimulatedAccessibility::newReference(std::int32_t processID) {
  return AccessibilityElement{processID, std::string(kSimulatedPeerPrefix) + std::to_string(processID),
                              "/element/" + std::to_string(nextElement_++)};
}

SimulatedAccessibility::Element& SimulatedAccessibility::elementOf(const AccessibilityElement& element) {
  const auto found = elements_.find(element);
  if (found == elements_.end()) foundation::contractViolation("SimulatedAccessibility: no such element");
  return found->second;
}

SimulatedAccessibility::Element* SimulatedAccessibility::liveElement(const AccessibilityElement& element) {
  const auto found = elements_.find(element);
  if (found == elements_.end() || found->second.destroyed) return nullptr;
  return &found->second;
}

AccessibilityElement SimulatedAccessibility::addApplication(std::int32_t processID) {
  std::lock_guard lock(mutex_);
  if (applications_.contains(processID)) {
    foundation::contractViolation("SimulatedAccessibility: the application exists already");
  }
  auto reference = newReference(processID);
  Element element;
  element.processID = processID;
  element.attributes.emplace_back(kRoleAttribute, simulatedAttribute(AccessibilityValue::string("AXApplication")));
  elements_.emplace(reference, std::move(element));
  applications_.emplace(processID, Application{reference});
  return reference;
}

AccessibilityElement SimulatedAccessibility::addElement(std::int32_t processID, std::string_view role) {
  std::lock_guard lock(mutex_);
  if (!applications_.contains(processID)) {
    foundation::contractViolation("SimulatedAccessibility: add the application before its elements");
  }
  auto reference = newReference(processID);
  Element element;
  element.processID = processID;
  if (!role.empty()) {
    element.attributes.emplace_back(kRoleAttribute, simulatedAttribute(AccessibilityValue::string(std::string(role))));
  }
  elements_.emplace(reference, std::move(element));
  return reference;
}

AccessibilityElement SimulatedAccessibility::addWindowElement(std::int32_t processID, std::uint32_t windowID) {
  if (desktop_ == nullptr) foundation::contractViolation("SimulatedAccessibility: window elements need a desktop");
  const auto reference = addElement(processID, "AXWindow");
  {
    std::lock_guard lock(mutex_);
    elementOf(reference).desktopWindow = windowID;
  }
  // The window's events reach the observers that added them for the element; they come on the
  // thread that changes the desktop, outside both locks.
  const auto token = desktop_->observeWindow(
      windowID, [this, reference, observers = std::weak_ptr(observers_)](const WindowEvent& event) {
        if (event.kind == WindowEventKind::destroyed) {
          std::lock_guard lock(mutex_);
          elementOf(reference).destroyed = true;
        }
        if (const auto table = observers.lock()) table->deliver(reference, windowEventNotificationName(event.kind));
      });
  if (!token) foundation::contractViolation("SimulatedAccessibility: the desktop has no such window");
  std::lock_guard lock(mutex_);
  windowObservations_.push_back(*token);
  return reference;
}

void SimulatedAccessibility::setAttribute(const AccessibilityElement& element, std::string_view attribute,
                                          AccessibilityValue value, bool settable) {
  std::lock_guard lock(mutex_);
  auto& state = elementOf(element);
  if (auto* entry = state.find(attribute)) {
    entry->value = std::move(value);
    entry->settable = settable;
    return;
  }
  state.attributes.emplace_back(std::string(attribute), simulatedAttribute(std::move(value), settable));
}

void SimulatedAccessibility::setAttributeError(const AccessibilityElement& element, std::string_view attribute,
                                               AccessibilityError code) {
  std::lock_guard lock(mutex_);
  auto& state = elementOf(element);
  if (auto* entry = state.find(attribute)) {
    entry->value = std::unexpected(code);
    return;
  }
  state.attributes.emplace_back(std::string(attribute), simulatedAttribute(std::unexpected(code)));
}

void SimulatedAccessibility::setSettable(const AccessibilityElement& element, std::string_view attribute,
                                         bool settable) {
  std::lock_guard lock(mutex_);
  auto* entry = elementOf(element).find(attribute);
  if (entry == nullptr) foundation::contractViolation("SimulatedAccessibility: set the attribute first");
  entry->settable = settable;
}

void SimulatedAccessibility::setWriteEffect(const AccessibilityElement& element, std::string_view attribute,
                                            SimulatedWriteEffect effect) {
  std::lock_guard lock(mutex_);
  auto* entry = elementOf(element).find(attribute);
  if (entry == nullptr) foundation::contractViolation("SimulatedAccessibility: set the attribute first");
  entry->writeEffect = std::move(effect);
}

void SimulatedAccessibility::setActions(const AccessibilityElement& element, std::vector<std::string> actions) {
  std::lock_guard lock(mutex_);
  elementOf(element).actions = std::move(actions);
}

void SimulatedAccessibility::setActionEffect(const AccessibilityElement& element, std::string_view action,
                                             SimulatedActionEffect effect) {
  std::lock_guard lock(mutex_);
  elementOf(element).actionEffects.insert_or_assign(std::string(action), std::move(effect));
}

void SimulatedAccessibility::setParameterizedAttribute(const AccessibilityElement& element,
                                                       std::string_view attribute,
                                                       SimulatedParameterizedAttribute answer) {
  std::lock_guard lock(mutex_);
  elementOf(element).parameterizedAttributes.insert_or_assign(std::string(attribute), std::move(answer));
}

void SimulatedAccessibility::setWindowNumber(const AccessibilityElement& element, std::uint32_t windowID) {
  std::lock_guard lock(mutex_);
  elementOf(element).windowNumber = windowID;
}

void SimulatedAccessibility::destroyElement(const AccessibilityElement& element) {
  {
    std::lock_guard lock(mutex_);
    elementOf(element).destroyed = true;
  }
  observers_->deliver(element, windowEventNotificationName(WindowEventKind::destroyed));
}

AccessibilityElement SimulatedAccessibility::changeIdentity(const AccessibilityElement& element) {
  std::lock_guard lock(mutex_);
  auto& old = elementOf(element);
  auto reference = newReference(old.processID);
  Element renewed = old;
  renewed.calls = 0;
  for (auto& [name, entry] : renewed.attributes) entry.reads = 0;
  old.destroyed = true;
  elements_.emplace(reference, std::move(renewed));
  if (auto found = applications_.find(element.processID);
      found != applications_.end() && found->second.element == element) {
    found->second.element = reference;
  }
  return reference;
}

void SimulatedAccessibility::postNotification(const AccessibilityElement& element, std::string_view notification,
                                              const std::optional<AccessibilityElement>& subject) {
  observers_->deliver(element, notification, subject);
}

// --- this process and the targets ---

void SimulatedAccessibility::setTrusted(bool trusted) {
  std::lock_guard lock(mutex_);
  trusted_ = trusted;
}

void SimulatedAccessibility::setSandboxProbe(SandboxProbe probe) {
  std::lock_guard lock(mutex_);
  sandboxProbe_ = std::move(probe);
}

void SimulatedAccessibility::setCallLatency(std::int32_t processID, std::chrono::nanoseconds latency) {
  if (latency.count() > 0 && clock_ == nullptr) {
    foundation::contractViolation("SimulatedAccessibility: latencies need a virtual clock");
  }
  std::lock_guard lock(mutex_);
  const auto found = applications_.find(processID);
  if (found == applications_.end()) foundation::contractViolation("SimulatedAccessibility: no such application");
  found->second.latency = latency;
}

void SimulatedAccessibility::setNeverAnswers(std::int32_t processID, bool neverAnswers) {
  if (neverAnswers && clock_ == nullptr) {
    foundation::contractViolation("SimulatedAccessibility: a target that never answers needs a virtual clock");
  }
  std::lock_guard lock(mutex_);
  const auto found = applications_.find(processID);
  if (found == applications_.end()) foundation::contractViolation("SimulatedAccessibility: no such application");
  found->second.neverAnswers = neverAnswers;
}

void SimulatedAccessibility::failNextCalls(SimulatedAccessibilityCall call, AccessibilityError code,
                                           std::size_t count) {
  std::lock_guard lock(mutex_);
  auto& script = scripts_[call];
  if (count == kEverySimulatedCall) {
    script.always = code;
    return;
  }
  script.failures.insert(script.failures.end(), count, code);
}

// --- counters ---

std::size_t SimulatedAccessibility::callCount(SimulatedAccessibilityCall call) const {
  std::lock_guard lock(mutex_);
  const auto found = scripts_.find(call);
  return found == scripts_.end() ? 0 : found->second.calls;
}

std::size_t SimulatedAccessibility::callCount(const AccessibilityElement& element) const {
  std::lock_guard lock(mutex_);
  const auto found = elements_.find(element);
  return found == elements_.end() ? 0 : found->second.calls;
}

std::size_t SimulatedAccessibility::attributeReadCount(const AccessibilityElement& element,
                                                       std::string_view attribute) const {
  std::lock_guard lock(mutex_);
  const auto found = elements_.find(element);
  if (found == elements_.end()) return 0;
  for (const auto& [name, entry] : found->second.attributes) {
    if (name == attribute) return entry.reads;
  }
  return 0;
}

std::chrono::nanoseconds SimulatedAccessibility::messagingTimeout(const AccessibilityElement& element) const {
  std::lock_guard lock(mutex_);
  return timeoutOf(element);
}

std::size_t SimulatedAccessibility::observerCount() const { return observers_->observerCount(); }

std::size_t SimulatedAccessibility::notificationRegistrationCount() const { return observers_->registrationCount(); }

// --- calls ---

std::chrono::nanoseconds SimulatedAccessibility::timeoutOf(const AccessibilityElement& element) const {
  // The element's own, else its application element's, else the default.
  if (const auto found = elements_.find(element); found != elements_.end() && found->second.messagingTimeout) {
    return *found->second.messagingTimeout;
  }
  if (const auto application = applications_.find(element.processID); application != applications_.end()) {
    if (const auto found = elements_.find(application->second.element);
        found != elements_.end() && found->second.messagingTimeout) {
      return *found->second.messagingTimeout;
    }
  }
  return kDefaultAccessibilityMessagingTimeout;
}

std::optional<AccessibilityError> SimulatedAccessibility::scriptedFailure(SimulatedAccessibilityCall call) {
  auto& script = scripts_[call];
  if (script.always) return script.always;
  if (script.failures.empty()) return std::nullopt;
  const auto code = script.failures.front();
  script.failures.pop_front();
  return code;
}

AccessibilityResult<SimulatedAccessibility::Reached> SimulatedAccessibility::enterCall(
    SimulatedAccessibilityCall call, const AccessibilityElement& element) {
  std::chrono::nanoseconds wait{};
  bool answers = true;
  Reached reached;
  {
    std::lock_guard lock(mutex_);
    ++scripts_[call].calls;
    if (!trusted_) return std::unexpected(AccessibilityError::apiDisabled);
    auto* state = liveElement(element);
    if (state == nullptr) return std::unexpected(AccessibilityError::invalidUIElement);
    ++state->calls;
    reached.desktopWindow = state->desktopWindow;
    const auto& application = applications_.at(state->processID);
    const auto timeout = timeoutOf(element);
    answers = !application.neverAnswers && application.latency < timeout;
    wait = answers ? application.latency : timeout;
  }
  if (wait.count() > 0) clock_->advance(wait);
  if (!answers) return std::unexpected(AccessibilityError::cannotComplete);
  std::lock_guard lock(mutex_);
  if (const auto failure = scriptedFailure(call)) return std::unexpected(*failure);
  // The element may have gone while the target took its time.
  if (liveElement(element) == nullptr) return std::unexpected(AccessibilityError::invalidUIElement);
  return reached;
}

AccessibilityResult<void> SimulatedAccessibility::enterObserverCall(SimulatedAccessibilityCall call) {
  std::lock_guard lock(mutex_);
  ++scripts_[call].calls;
  if (!trusted_) return std::unexpected(AccessibilityError::apiDisabled);
  if (const auto failure = scriptedFailure(call)) return std::unexpected(*failure);
  return {};
}

std::optional<AccessibilityResult<AccessibilityValue>> SimulatedAccessibility::desktopAttribute(
    std::uint32_t windowID, std::string_view attribute) const {
  if (attribute != kPositionAttribute && attribute != kSizeAttribute && attribute != kMinimizedAttribute) {
    return std::nullopt;
  }
  const auto window = desktop_->window(windowID);
  if (!window) return std::unexpected(AccessibilityError::invalidUIElement);
  if (attribute == kPositionAttribute) return AccessibilityValue::point({window->bounds.x, window->bounds.y});
  if (attribute == kSizeAttribute) return AccessibilityValue::size({window->bounds.width, window->bounds.height});
  return AccessibilityValue::boolean(window->minimized);
}

std::optional<AccessibilityResult<void>> SimulatedAccessibility::writeDesktopAttribute(
    std::uint32_t windowID, std::string_view attribute, const AccessibilityValue& value) {
  if (attribute != kPositionAttribute && attribute != kSizeAttribute && attribute != kMinimizedAttribute) {
    return std::nullopt;
  }
  if (!desktop_->window(windowID)) return std::unexpected(AccessibilityError::invalidUIElement);
  if (attribute == kPositionAttribute) {
    const auto* point = value.as<DesktopPoint>();
    if (point == nullptr) return std::unexpected(AccessibilityError::illegalArgument);
    desktop_->moveWindow(windowID, *point);
  } else if (attribute == kSizeAttribute) {
    const auto* size = value.as<AccessibilitySize>();
    if (size == nullptr) return std::unexpected(AccessibilityError::illegalArgument);
    desktop_->resizeWindow(windowID, size->width, size->height);
  } else {
    const auto* minimized = value.as<bool>();
    if (minimized == nullptr) return std::unexpected(AccessibilityError::illegalArgument);
    desktop_->setMinimized(windowID, *minimized);
  }
  return AccessibilityResult<void>{};
}

AccessibilityResult<AccessibilityValue> SimulatedAccessibility::readAttribute(const AccessibilityElement& element,
                                                                             std::string_view attribute,
                                                                             const Reached& reached) {
  if (reached.desktopWindow) {
    if (auto answer = desktopAttribute(*reached.desktopWindow, attribute)) {
      std::lock_guard lock(mutex_);
      auto& state = elementOf(element);
      if (auto* entry = state.find(attribute)) {
        ++entry->reads;
      } else {
        state.attributes.emplace_back(std::string(attribute), simulatedAttribute(*answer, true, 1));
      }
      return *answer;
    }
  }
  std::lock_guard lock(mutex_);
  auto* entry = elementOf(element).find(attribute);
  if (entry == nullptr) return std::unexpected(AccessibilityError::attributeUnsupported);
  ++entry->reads;
  return entry->value;
}

bool SimulatedAccessibility::isProcessTrusted() {
  std::lock_guard lock(mutex_);
  return trusted_;
}

SandboxProbe SimulatedAccessibility::probeSandbox() {
  std::lock_guard lock(mutex_);
  return sandboxProbe_;
}

AccessibilityElement SimulatedAccessibility::applicationElement(std::int32_t processID) {
  std::lock_guard lock(mutex_);
  if (const auto found = applications_.find(processID); found != applications_.end()) return found->second.element;
  // No such application: a reference that answers nothing.
  return AccessibilityElement{processID, std::string(kSimulatedPeerPrefix) + std::to_string(processID),
                              "/application"};
}

AccessibilityResult<AccessibilityValue> SimulatedAccessibility::copyAttributeValue(const AccessibilityElement& element,
                                                                                   std::string_view attribute) {
  const auto reached = enterCall(SimulatedAccessibilityCall::copyAttributeValue, element);
  if (!reached) return std::unexpected(reached.error());
  return readAttribute(element, attribute, *reached);
}

AccessibilityResult<std::vector<AccessibilityValue>> SimulatedAccessibility::copyMultipleAttributeValues(
    const AccessibilityElement& element, std::span<const std::string> attributes) {
  const auto reached = enterCall(SimulatedAccessibilityCall::copyMultipleAttributeValues, element);
  if (!reached) return std::unexpected(reached.error());
  std::vector<AccessibilityValue> values;
  values.reserve(attributes.size());
  for (const auto& attribute : attributes) {
    auto value = readAttribute(element, attribute, *reached);
    values.push_back(value ? std::move(*value) : AccessibilityValue::error(value.error()));
  }
  return values;
}

AccessibilityResult<std::int64_t> SimulatedAccessibility::getAttributeValueCount(const AccessibilityElement& element,
                                                                                 std::string_view attribute) {
  const auto reached = enterCall(SimulatedAccessibilityCall::getAttributeValueCount, element);
  if (!reached) return std::unexpected(reached.error());
  const auto value = readAttribute(element, attribute, *reached);
  if (!value) return std::unexpected(value.error());
  return arrayValueCount(*value);
}

AccessibilityResult<std::vector<AccessibilityValue>> SimulatedAccessibility::copyAttributeValues(
    const AccessibilityElement& element, std::string_view attribute, std::int64_t index, std::int64_t maximumCount) {
  const auto reached = enterCall(SimulatedAccessibilityCall::copyAttributeValues, element);
  if (!reached) return std::unexpected(reached.error());
  if (index < 0 || maximumCount <= 0) return std::unexpected(AccessibilityError::illegalArgument);
  const auto value = readAttribute(element, attribute, *reached);
  if (!value) return std::unexpected(value.error());
  return arrayValueRange(*value, index, maximumCount);
}

AccessibilityResult<bool> SimulatedAccessibility::isAttributeSettable(const AccessibilityElement& element,
                                                                      std::string_view attribute) {
  const auto reached = enterCall(SimulatedAccessibilityCall::isAttributeSettable, element);
  if (!reached) return std::unexpected(reached.error());
  if (reached->desktopWindow && desktopAttribute(*reached->desktopWindow, attribute)) return true;
  std::lock_guard lock(mutex_);
  const auto* entry = elementOf(element).find(attribute);
  if (entry == nullptr) return std::unexpected(AccessibilityError::attributeUnsupported);
  return entry->settable;
}

AccessibilityResult<std::vector<std::string>> SimulatedAccessibility::copyAttributeNames(
    const AccessibilityElement& element) {
  const auto reached = enterCall(SimulatedAccessibilityCall::copyAttributeNames, element);
  if (!reached) return std::unexpected(reached.error());
  std::vector<std::string> names;
  if (reached->desktopWindow) {
    names = {std::string(kPositionAttribute), std::string(kSizeAttribute), std::string(kMinimizedAttribute)};
  }
  std::lock_guard lock(mutex_);
  for (const auto& [name, entry] : elementOf(element).attributes) {
    if (std::ranges::find(names, name) == names.end()) names.push_back(name);
  }
  return names;
}

AccessibilityResult<std::vector<std::string>> SimulatedAccessibility::copyActionNames(
    const AccessibilityElement& element) {
  const auto reached = enterCall(SimulatedAccessibilityCall::copyActionNames, element);
  if (!reached) return std::unexpected(reached.error());
  std::lock_guard lock(mutex_);
  return elementOf(element).actions;
}

AccessibilityResult<void> SimulatedAccessibility::setAttributeValue(const AccessibilityElement& element,
                                                                    std::string_view attribute,
                                                                    const AccessibilityValue& value) {
  const auto reached = enterCall(SimulatedAccessibilityCall::setAttributeValue, element);
  if (!reached) return std::unexpected(reached.error());
  if (reached->desktopWindow) {
    if (auto answer = writeDesktopAttribute(*reached->desktopWindow, attribute, value)) return *answer;
  }
  SimulatedWriteEffect effect;
  {
    std::lock_guard lock(mutex_);
    auto* entry = elementOf(element).find(attribute);
    if (entry == nullptr) return std::unexpected(AccessibilityError::attributeUnsupported);
    if (!entry->settable) return std::unexpected(AccessibilityError::attributeUnsupported);
    if (!entry->writeEffect) {
      entry->value = value;
      return {};
    }
    effect = entry->writeEffect;
  }
  return effect(value);
}

AccessibilityResult<void> SimulatedAccessibility::performAction(const AccessibilityElement& element,
                                                                std::string_view action) {
  const auto reached = enterCall(SimulatedAccessibilityCall::performAction, element);
  if (!reached) return std::unexpected(reached.error());
  SimulatedActionEffect effect;
  {
    std::lock_guard lock(mutex_);
    auto& state = elementOf(element);
    if (std::ranges::find(state.actions, action) == state.actions.end()) {
      return std::unexpected(AccessibilityError::actionUnsupported);
    }
    if (const auto found = state.actionEffects.find(action); found != state.actionEffects.end()) {
      effect = found->second;
    }
  }
  if (!effect) return {};
  return effect();
}

AccessibilityResult<AccessibilityValue> SimulatedAccessibility::copyParameterizedAttributeValue(
    const AccessibilityElement& element, std::string_view attribute, const AccessibilityValue& parameter) {
  const auto reached = enterCall(SimulatedAccessibilityCall::copyParameterizedAttributeValue, element);
  if (!reached) return std::unexpected(reached.error());
  SimulatedParameterizedAttribute answer;
  {
    std::lock_guard lock(mutex_);
    const auto& state = elementOf(element);
    const auto found = state.parameterizedAttributes.find(attribute);
    if (found == state.parameterizedAttributes.end()) {
      return std::unexpected(AccessibilityError::parameterizedAttributeUnsupported);
    }
    answer = found->second;
  }
  return answer(parameter);
}

AccessibilityResult<void> SimulatedAccessibility::setMessagingTimeout(const AccessibilityElement& element,
                                                                      double seconds) {
  // Setting the time-out is local to this process: it never waits for the target.
  std::lock_guard lock(mutex_);
  ++scripts_[SimulatedAccessibilityCall::setMessagingTimeout].calls;
  if (!trusted_) return std::unexpected(AccessibilityError::apiDisabled);
  if (!std::isfinite(seconds) || seconds < 0) return std::unexpected(AccessibilityError::illegalArgument);
  auto* state = liveElement(element);
  if (state == nullptr) return std::unexpected(AccessibilityError::invalidUIElement);
  if (const auto failure = scriptedFailure(SimulatedAccessibilityCall::setMessagingTimeout)) {
    return std::unexpected(*failure);
  }
  if (seconds == 0) {
    state->messagingTimeout.reset();
  } else {
    state->messagingTimeout =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
  }
  return {};
}

AccessibilityResult<std::int32_t> SimulatedAccessibility::getPid(const AccessibilityElement& element) {
  // Answered from the reference, as the owning process is part of it; a gone element answers nothing.
  std::lock_guard lock(mutex_);
  ++scripts_[SimulatedAccessibilityCall::getPid].calls;
  if (const auto failure = scriptedFailure(SimulatedAccessibilityCall::getPid)) return std::unexpected(*failure);
  if (liveElement(element) == nullptr) return std::unexpected(AccessibilityError::invalidUIElement);
  return element.processID;
}

AccessibilityResult<std::uint32_t> SimulatedAccessibility::windowNumber(const AccessibilityElement& element) {
  const auto reached = enterCall(SimulatedAccessibilityCall::windowNumber, element);
  if (!reached) return std::unexpected(reached.error());
  if (reached->desktopWindow) {
    if (!desktop_->window(*reached->desktopWindow)) return std::unexpected(AccessibilityError::invalidUIElement);
    return *reached->desktopWindow;
  }
  std::lock_guard lock(mutex_);
  const auto& state = elementOf(element);
  if (!state.windowNumber) return std::unexpected(AccessibilityError::illegalArgument);
  return *state.windowNumber;
}

AccessibilityResult<AccessibilityObserverToken> SimulatedAccessibility::createObserver(
    std::int32_t processID, AccessibilityNotificationHandler handler) {
  if (const auto entered = enterObserverCall(SimulatedAccessibilityCall::createObserver); !entered) {
    return std::unexpected(entered.error());
  }
  if (processID <= 0) return std::unexpected(AccessibilityError::illegalArgument);
  return observers_->create(processID, std::move(handler));
}

AccessibilityResult<void> SimulatedAccessibility::addNotification(AccessibilityObserverToken observer,
                                                                  const AccessibilityElement& element,
                                                                  std::string_view notification) {
  if (const auto entered = enterObserverCall(SimulatedAccessibilityCall::addNotification); !entered) return entered;
  {
    std::lock_guard lock(mutex_);
    if (liveElement(element) == nullptr) return std::unexpected(AccessibilityError::invalidUIElement);
  }
  return observers_->add(observer, element, notification);
}

AccessibilityResult<void> SimulatedAccessibility::removeNotification(AccessibilityObserverToken observer,
                                                                     const AccessibilityElement& element,
                                                                     std::string_view notification) {
  if (const auto entered = enterObserverCall(SimulatedAccessibilityCall::removeNotification); !entered) {
    return entered;
  }
  return observers_->remove(observer, element, notification);
}

void SimulatedAccessibility::destroyObserver(AccessibilityObserverToken observer) { observers_->destroy(observer); }

}  // namespace platform
