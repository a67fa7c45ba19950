#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "platform/accessibility/atspi/atspi_attributes.hpp"
#include "platform/accessibility/atspi/atspi_bus_loss.hpp"
#include "platform/accessibility/atspi/atspi_client_core.hpp"
#include "platform/accessibility/atspi/atspi_read_ahead.hpp"
#include "platform/accessibility/atspi/window_server_windows.hpp"

namespace platform {

namespace {

constexpr std::array<std::string_view, 5> kWindowEventNotifications{
    "AXMoved", "AXResized", "AXWindowMiniaturized", "AXWindowDeminiaturized", "AXUIElementDestroyed"};
constexpr std::array<std::string_view, 11> kAtspiEventNotifications{
    "AXFocusedWindowChanged", "AXFocusedUIElementChanged", "AXValueChanged",      "AXTitleChanged",
    "AXWindowCreated",        "AXSheetCreated",            "AXCreated",           "AXLayoutChanged",
    "AXElementBusyChanged",   "AXMenuOpened",              "AXMenuClosed"};
constexpr std::string_view kObjectEvents = "org.a11y.atspi.Event.Object";
constexpr std::string_view kWindowEvents = "org.a11y.atspi.Event.Window";

bool isWindowEventNotification(std::string_view name) {
  return std::ranges::find(kWindowEventNotifications, name) != kWindowEventNotifications.end();
}

}  // namespace

// The parts that live as long as the client: the core, and what feeds its observers.
struct AtspiClientLife {
  std::unique_ptr<AtspiEventListener> listener;
  std::optional<WorkspaceObserverToken> activations;
};

// Both beside the life's definition: a constructor that throws destroys the members it made.
AtspiClientCore::AtspiClientCore(AtspiAccessibilityClientOptions givenOptions)
    : options(std::move(givenOptions)), observers(std::make_shared<AccessibilityObservers>(options.post)) {}
AtspiClientCore::~AtspiClientCore() = default;

namespace {

// A menu opened or closed: a menu that shows or hides, or a button whose menu expands or collapses (GTK 4
// announces its popover menus only so). The role is asked only when someone listens for menus.
void deliverMenuShowing(AtspiClientCore& core, const AccessibilityElement& application, const AccessibilityElement& element,
                        bool expansion, bool opened) {
  const auto notification = opened ? "AXMenuOpened" : "AXMenuClosed";
  if (!core.observers->isWanted(application, notification)) return;
  const auto target = core.reach(element);
  if (!target) return;
  const auto facts = core.factsOf(*target);
  if (!facts) return;
  const bool menuButton = facts->role == atspi_role::pushButton || facts->role == atspi_role::toggleButton ||
                          facts->role == atspi_role::pushButtonMenu;
  if (isPopupRole(facts->role) || (expansion && menuButton)) core.observers->deliver(application, notification, element);
}

// What an AT-SPI event tells the observers, as (element, notification) pairs. As on an application
// element of the original platform, a notification of any element also reaches the observers that added
// it for the element's application.
void deliverAtspiEvent(AtspiClientCore& core, const AtspiEvent& event) {
  const auto element = core.elementOfPeer(AtspiObject{event.peer, event.path});
  if (!element) return;
  const auto application = core.applicationElementOf(element->processID, event.peer);
  const auto deliverToElementAndApplication = [&](std::string_view notification) {
    core.observers->deliver(*element, notification);
    if (*element != application) core.observers->deliver(application, notification);
  };
  if (event.interface == kWindowEvents && event.member == "activate") {
    core.observers->deliver(application, "AXFocusedWindowChanged");
    return;
  }
  if (event.interface != kObjectEvents) return;
  if (event.member == "StateChanged") {
    if (event.detail == "active" && event.detail1 == 1) core.observers->deliver(application, "AXFocusedWindowChanged");
    if (event.detail == "focused") {
      {
        std::lock_guard lock(core.mutex);
        if (event.detail1 == 1) {
          core.focusedObjects[event.peer] = AtspiObject{event.peer, event.path};
        } else if (const auto found = core.focusedObjects.find(event.peer);
                   found != core.focusedObjects.end() && found->second.path == event.path) {
          core.focusedObjects.erase(found);
        }
      }
      if (event.detail1 == 1) core.observers->deliver(application, "AXFocusedUIElementChanged");
    }
    if (event.detail == "defunct" && event.detail1 == 1) deliverToElementAndApplication("AXUIElementDestroyed");
    if (event.detail == "busy") deliverToElementAndApplication("AXElementBusyChanged");
    if (event.detail == "showing" || event.detail == "expanded") {
      deliverMenuShowing(core, application, *element, event.detail == "expanded", event.detail1 == 1);
    }
  } else if (event.member == "PropertyChange") {
    if (event.detail == "accessible-name") deliverToElementAndApplication("AXTitleChanged");
    if (event.detail == "accessible-value") {
      core.scrolling.valueChanges.announce();
      deliverToElementAndApplication("AXValueChanged");
    }
  } else if (event.member == "TextChanged") {
    deliverToElementAndApplication("AXValueChanged");
  } else if (event.member == "BoundsChanged") {
    deliverToElementAndApplication("AXLayoutChanged");
  } else if (event.member == "ChildrenChanged") {
    deliverToElementAndApplication("AXLayoutChanged");
    if (event.detail.starts_with("add")) {
      core.observers->deliver(application, "AXCreated");
      // A new top-level window; a dialog attached to its parent is X11's sheet.
      if (event.path == kAtspiRootPath) {
        core.observers->deliver(application, "AXWindowCreated");
        core.observers->deliver(application, "AXSheetCreated");
      }
    }
  }
}

}  // namespace

std::expected<std::unique_ptr<AtspiAccessibilityClient>, std::string> AtspiAccessibilityClient::open(
    AtspiAccessibilityClientOptions options) {
  if (!options.post) return std::unexpected(std::string("AtspiAccessibilityClient needs a main context to post to"));
  auto core = std::make_unique<AtspiClientCore>(std::move(options));
  auto windows = X11WindowDirectory::open(core->options.displayName, core->options.openTimeout);
  if (!windows) return std::unexpected(windows.error());
  core->windows = std::move(*windows);
  if (auto wheel = X11WheelInput::open(core->options.displayName, core->options.openTimeout)) {
    core->scrolling.wheel = std::move(*wheel);
  }
  auto bus = AtspiBus::open(core->options.sessionBusAddress, core->options.openTimeout);
  if (bus) {
    core->bus = std::move(*bus);
  } else {
    core->busFailure = bus.error();
  }
  return std::unique_ptr<AtspiAccessibilityClient>(new AtspiAccessibilityClient(std::move(core)));
}

AtspiAccessibilityClient::AtspiAccessibilityClient(std::unique_ptr<AtspiClientCore> core) : core_(std::move(core)) {
  core_->life = std::make_unique<AtspiClientLife>();
  if (core_->bus) {
    core_->life->listener = std::make_unique<AtspiEventListener>(
        *core_->bus, [core = core_.get()](const AtspiEvent& event) { deliverAtspiEvent(*core, event); });
    core_->bus->onReconnected([listener = core_->life->listener.get()] { listener->resubscribe(); });
  }
  if (core_->options.workspace != nullptr) {
    core_->life->activations = core_->options.workspace->addObserver(
        workspace_notification::didActivateApplication, [core = core_.get()](const WorkspaceNotification& activated) {
          if (!activated.applicationProcessID || *activated.applicationProcessID <= 0 || !core->bus) return;
          // An application the bus does not show is known by its process alone.
          std::string peer;
          {
            std::lock_guard lock(core->mutex);
            const auto found = core->peers.applications.find(*activated.applicationProcessID);
            if (found != core->peers.applications.end()) peer = found->second;
          }
          core->observers->deliver(core->applicationElementOf(*activated.applicationProcessID, peer), "AXFocusedWindowChanged");
        });
  }
}

AtspiAccessibilityClient::~AtspiAccessibilityClient() {
  if (core_->life->activations) core_->options.workspace->removeObserver(*core_->life->activations);
  core_->life->listener.reset();
  if (core_->options.windowEvents != nullptr) {
    for (const auto& [element, watch] : core_->windowWatches) core_->options.windowEvents->removeWindowObserver(watch.token);
  }
}

const std::string& AtspiAccessibilityClient::busFailure() const { return core_->busFailure; }

bool AtspiAccessibilityClient::isProcessTrusted() { return core_->bus != nullptr; }

SandboxProbe AtspiAccessibilityClient::probeSandbox() {
  std::error_code error;
  const bool flatpak = std::filesystem::exists("/.flatpak-info", error);
  if (error) return SandboxProbe{SandboxProbeStatus::readFailed, error.value(), std::nullopt};
  if (!flatpak) return SandboxProbe{};
  return SandboxProbe{SandboxProbeStatus::made, 0, AccessibilityValue::boolean(true)};
}

namespace {

// The thread's batch in the core while it lives.
class AtspiReadScope final : public AccessibilityReadScope {
 public:
  explicit AtspiReadScope(AtspiClientCore& core) : core_(core) {
    batch_.replies.keepReadsOfItsOwn();
    std::lock_guard lock(core_.mutex);
    core_.scopeBatches.emplace(thread_, &batch_);
  }
  ~AtspiReadScope() override {
    std::lock_guard lock(core_.mutex);
    core_.scopeBatches.erase(thread_);
  }
  AtspiReadScope(const AtspiReadScope&) = delete;
  AtspiReadScope& operator=(const AtspiReadScope&) = delete;

 private:
  AtspiClientCore& core_;
  std::thread::id thread_ = std::this_thread::get_id();
  AtspiReadBatch batch_;
};

}  // namespace

std::unique_ptr<AccessibilityReadScope> AtspiAccessibilityClient::beginReadScope() {
  {
    std::lock_guard lock(core_->mutex);
    if (core_->scopeBatches.contains(std::this_thread::get_id())) return nullptr;
  }
  return std::make_unique<AtspiReadScope>(*core_);
}

AccessibilityElement AtspiAccessibilityClient::applicationElement(std::int32_t processID) {
  if (core_->bus && processID > 0) {
    if (const auto peer = core_->findApplicationPeer(processID, kDefaultAccessibilityMessagingTimeout)) {
      return core_->applicationElementOf(processID, *peer);
    }
  }
  // Not on the bus (yet): the reference finds its application when used.
  return core_->applicationElementOf(processID, {});
}

AccessibilityResult<AccessibilityValue> AtspiAccessibilityClient::copyAttributeValue(
    const AccessibilityElement& element, std::string_view attribute) {
  if (windowServerWindowOf(element) || isApplicationWithoutTree(*core_, element)) {
    return windowServerAttribute(*core_, element, attribute);
  }
  const auto target = core_->reach(element);
  if (!target) return std::unexpected(target.error());
  return readAtspiAttribute(*core_, *target, attribute);
}

namespace {

// The outcome of one element's multiple-attribute call.
AccessibilityResult<std::vector<AccessibilityValue>> multipleValuesOf(
    std::vector<AccessibilityResult<AccessibilityValue>> read) {
  std::vector<AccessibilityValue> values;
  values.reserve(read.size());
  for (auto& value : read) {
    // A target that stopped answering fails the whole call, as one call to it would.
    if (!value && (value.error() == AccessibilityError::cannotComplete ||
                   value.error() == AccessibilityError::invalidUIElement)) {
      return std::unexpected(value.error());
    }
    values.push_back(value ? std::move(*value) : AccessibilityValue::error(value.error()));
  }
  return values;
}

// Reads elements in one batch: `ahead` makes the calls of the reached ones at once, then `read` answers
// each from the replies, into `outcomes`; an element not reached answers why.
template <typename Value, typename Ahead, typename Read>
void readElementsInOneBatch(AtspiClientCore& core, std::span<const AccessibilityElement> elements, Ahead& ahead,
                            Read& read, std::vector<AccessibilityResult<Value>>& outcomes) {
  AtspiReadBatch batch;
  std::vector<AccessibilityResult<AtspiTarget>> targets;
  std::vector<AtspiTarget> reached;
  targets.reserve(elements.size());
  reached.reserve(elements.size());
  for (const auto& element : elements) {
    auto target = core.reach(element);
    if (target) {
      if (target->batch == nullptr) target->batch = &batch;
      reached.push_back(*target);
    }
    targets.push_back(std::move(target));
  }
  ahead(std::span<const AtspiTarget>(reached));
  for (const auto& target : targets) {
    if (!target) {
      outcomes.emplace_back(std::unexpected(target.error()));
    } else {
      outcomes.push_back(read(*target));
    }
  }
}

// Elements read at once beyond this many are read in batches of this many: a batch keeps every reply
// until its reads take them, and kept for thousands of elements they no longer fit the processor's
// caches, so each element cost more the more were read at once.
constexpr std::size_t kElementsPerBatch = 256;

// Reads several elements in batches (readElementsInOneBatch). Once a batch has met a target that
// answers nothing, the elements left go in one batch: a hung target costs one time-out more, not one
// per batch.
template <typename Value, typename Ahead, typename Read>
std::vector<AccessibilityResult<Value>> readElementsInBatches(AtspiClientCore& core,
                                                              std::span<const AccessibilityElement> elements,
                                                              Ahead&& ahead, Read&& read) {
  std::vector<AccessibilityResult<Value>> outcomes;
  outcomes.reserve(elements.size());
  bool stalled = false;
  while (outcomes.size() < elements.size()) {
    const auto first = outcomes.size();
    const auto count = stalled ? elements.size() - first : std::min(kElementsPerBatch, elements.size() - first);
    readElementsInOneBatch(core, elements.subspan(first, count), ahead, read, outcomes);
    stalled = std::any_of(
        outcomes.begin() + static_cast<std::ptrdiff_t>(first), outcomes.end(),
        [](const auto& outcome) { return !outcome && outcome.error() == AccessibilityError::cannotComplete; });
  }
  return outcomes;
}

}  // namespace

AccessibilityResult<std::vector<AccessibilityValue>> AtspiAccessibilityClient::copyMultipleAttributeValues(
    const AccessibilityElement& element, std::span<const std::string> attributes) {
  return std::move(copyMultipleAttributeValuesOfElements(std::span(&element, 1), attributes).front());
}

std::vector<AccessibilityResult<std::vector<AccessibilityValue>>>
AtspiAccessibilityClient::copyMultipleAttributeValuesOfElements(std::span<const AccessibilityElement> elements,
                                                                std::span<const std::string> attributes) {
  const auto known = [&](const AccessibilityElement& element) {
    return windowServerWindowOf(element) || isApplicationWithoutTree(*core_, element);
  };
  // The window server answers for applications the bus does not show, one attribute at a time.
  if (std::ranges::any_of(elements, known)) {
    std::vector<AccessibilityResult<std::vector<AccessibilityValue>>> outcomes;
    for (const auto& element : elements) {
      if (!known(element)) {
        outcomes.push_back(copyMultipleAttributeValues(element, attributes));
        continue;
      }
      std::vector<AccessibilityResult<AccessibilityValue>> values;
      for (const auto& attribute : attributes) values.push_back(windowServerAttribute(*core_, element, attribute));
      outcomes.push_back(multipleValuesOf(std::move(values)));
    }
    return outcomes;
  }
  return readElementsInBatches<std::vector<AccessibilityValue>>(
      *core_, elements,
      [&](std::span<const AtspiTarget> reached) { readAtspiAttributesAhead(*core_, reached, attributes); },
      [&](const AtspiTarget& target) { return multipleValuesOf(readAtspiAttributes(*core_, target, attributes)); });
}

AccessibilityResult<std::int64_t> AtspiAccessibilityClient::getAttributeValueCount(
    const AccessibilityElement& element, std::string_view attribute) {
  if (windowServerWindowOf(element) && (attribute == "AXChildren" || attribute == "AXVisibleChildren")) {
    if (auto reachable = windowServerWindowContentsReachable(*core_, element); !reachable) {
      return std::unexpected(reachable.error());
    }
    return 0;
  }
  const auto target = core_->reach(element);
  if (!target) return std::unexpected(target.error());
  if (attribute == "AXChildren" && !target->control) {
    const auto count = core_->reads(*target).childCount();
    if (!count) return std::unexpected(accessibilityErrorOf(count.error(), AccessibilityError::invalidUIElement));
    return *count;
  }
  const auto value = readAtspiAttribute(*core_, *target, attribute);
  if (!value) return std::unexpected(value.error());
  return arrayValueCount(*value);
}

AccessibilityResult<std::vector<AccessibilityValue>> AtspiAccessibilityClient::copyAttributeValues(
    const AccessibilityElement& element, std::string_view attribute, std::int64_t index, std::int64_t maximumCount) {
  if (index < 0 || maximumCount <= 0) return std::unexpected(AccessibilityError::illegalArgument);
  if (windowServerWindowOf(element) && (attribute == "AXChildren" || attribute == "AXVisibleChildren")) {
    if (auto reachable = windowServerWindowContentsReachable(*core_, element); !reachable) {
      return std::unexpected(reachable.error());
    }
    return std::vector<AccessibilityValue>{};
  }
  const auto target = core_->reach(element);
  if (!target) return std::unexpected(target.error());
  if (attribute == "AXChildren" && !target->control) {
    // One child per call, so a long list is read in the part asked for only; the calls go all at once.
    AtspiReadBatch batch;
    AtspiTarget batched = *target;
    if (batched.batch == nullptr) batched.batch = &batch;
    const auto reads = core_->reads(batched);
    const auto count = reads.childCount();
    if (!count) return std::unexpected(accessibilityErrorOf(count.error(), AccessibilityError::invalidUIElement));
    if (index >= *count) return std::unexpected(AccessibilityError::illegalArgument);
    const auto end = std::min<std::int64_t>(*count, index + maximumCount);
    readChildrenAtAhead(*core_, batched, static_cast<std::int32_t>(index), static_cast<std::int32_t>(end));
    std::vector<AccessibilityValue> values;
    for (auto position = index; position < end; ++position) {
      const auto child = reads.childAtIndex(static_cast<std::int32_t>(position));
      if (!child) return std::unexpected(accessibilityErrorOf(child.error(), AccessibilityError::invalidUIElement));
      values.push_back(AccessibilityValue::element(core_->elementOf(*target, *child)));
    }
    return values;
  }
  const auto value = readAtspiAttribute(*core_, *target, attribute);
  if (!value) return std::unexpected(value.error());
  return arrayValueRange(*value, index, maximumCount);
}

AccessibilityResult<bool> AtspiAccessibilityClient::isAttributeSettable(const AccessibilityElement& element,
                                                                        std::string_view attribute) {
  if (windowServerWindowOf(element)) return attribute == "AXPosition" || attribute == "AXSize";
  const auto target = core_->reach(element);
  if (!target) return std::unexpected(target.error());
  return isAtspiAttributeSettable(*core_, *target, attribute);
}

std::vector<AccessibilityResult<bool>> AtspiAccessibilityClient::isAttributeSettableOfElements(
    std::span<const AccessibilityElement> elements, std::string_view attribute) {
  return readElementsInBatches<bool>(
      *core_, elements, [&](std::span<const AtspiTarget> reached) { readAtspiSettableAhead(*core_, reached); },
      [&](const AtspiTarget& target) { return isAtspiAttributeSettable(*core_, target, attribute); });
}

AccessibilityResult<AccessibilityValue> AtspiAccessibilityClient::copyParameterizedAttributeValue(
    const AccessibilityElement& element, std::string_view attribute, const AccessibilityValue& parameter) {
  const auto target = core_->reach(element);
  if (!target) return std::unexpected(target.error());
  return readAtspiParameterizedAttribute(*core_, *target, attribute, parameter);
}

AccessibilityResult<std::vector<std::string>> AtspiAccessibilityClient::copyAttributeNames(
    const AccessibilityElement& element) {
  const auto target = core_->reach(element);
  if (!target) return std::unexpected(target.error());
  return atspiAttributeNames(*core_, *target);
}

AccessibilityResult<std::vector<std::string>> AtspiAccessibilityClient::copyActionNames(
    const AccessibilityElement& element) {
  // A window only the window server knows declares nothing to do.
  if (windowServerWindowOf(element)) return std::vector<std::string>{};
  const auto target = core_->reach(element);
  if (!target) return std::unexpected(target.error());
  return atspiActionNames(*core_, *target);
}

std::vector<AccessibilityResult<std::vector<std::string>>> AtspiAccessibilityClient::copyActionNamesOfElements(
    std::span<const AccessibilityElement> elements) {
  return readElementsInBatches<std::vector<std::string>>(
      *core_, elements, [&](std::span<const AtspiTarget> reached) { readAtspiActionsAhead(*core_, reached); },
      [&](const AtspiTarget& target) { return atspiActionNames(*core_, target); });
}

AccessibilityResult<void> AtspiAccessibilityClient::setAttributeValue(const AccessibilityElement& element,
                                                                      std::string_view attribute,
                                                                      const AccessibilityValue& value) {
  if (const auto windowID = windowServerWindowOf(element)) return writeWindowServerWindow(*core_, *windowID, attribute, value);
  const auto target = core_->reach(element);
  if (!target) return std::unexpected(target.error());
  return writeAtspiAttribute(*core_, *target, attribute, value);
}

AccessibilityResult<void> AtspiAccessibilityClient::performAction(const AccessibilityElement& element,
                                                                  std::string_view action) {
  if (windowServerWindowOf(element)) return std::unexpected(AccessibilityError::actionUnsupported);
  const auto target = core_->reach(element);
  if (!target) return std::unexpected(target.error());
  return performAtspiAction(*core_, *target, action);
}

AccessibilityResult<void> AtspiAccessibilityClient::setMessagingTimeout(const AccessibilityElement& element,
                                                                        double seconds) {
  if (!core_->bus) return std::unexpected(AccessibilityError::apiDisabled);
  if (!std::isfinite(seconds) || seconds < 0) return std::unexpected(AccessibilityError::illegalArgument);
  const auto timeout = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(seconds * 1000)));
  std::lock_guard lock(core_->mutex);
  // The application element's time-out is every element's of that application that has none.
  const bool application = element.path == kAtspiRootPath;
  if (seconds == 0) {
    if (application) core_->applicationTimeouts.erase(element.processID);
    core_->elementTimeouts.erase(element);
    return {};
  }
  if (application) core_->applicationTimeouts[element.processID] = timeout;
  core_->elementTimeouts[element] = timeout;
  return {};
}

AccessibilityResult<std::int32_t> AtspiAccessibilityClient::getPid(const AccessibilityElement& element) {
  // The process comes with the reference, from the bus's credentials of the peer that handed it out.
  if (!core_->bus) return std::unexpected(AccessibilityError::apiDisabled);
  if (element.processID <= 0) return std::unexpected(AccessibilityError::invalidUIElement);
  return element.processID;
}

AccessibilityResult<std::uint32_t> AtspiAccessibilityClient::windowNumber(const AccessibilityElement& element) {
  if (const auto windowID = windowServerWindowOf(element)) return *windowID;
  const auto target = core_->reach(element);
  if (!target) return std::unexpected(target.error());
  if (target->control) return std::unexpected(AccessibilityError::illegalArgument);
  const auto window = core_->windowElementOf(*target);
  if (!window) return std::unexpected(window.error());
  if (!*window) return std::unexpected(AccessibilityError::illegalArgument);
  return core_->windowOfFrame(**window);
}

std::optional<std::string> AtspiAccessibilityClient::windowNumberFailureReason(const AccessibilityElement& element) {
  const auto target = core_->reach(element);
  if (!target) return std::nullopt;
  if (target->control) return "the element is a window control, not a window";
  const auto window = core_->windowElementOf(*target);
  if (!window) return std::nullopt;
  if (!*window) return "the element is an application, not a window";
  return core_->frameMismatchOf(**window);
}

std::optional<AccessibilityBusLoss> AtspiAccessibilityClient::busLossOfWindow(std::uint32_t windowID) {
  return atspiBusLossOfWindow(*core_, windowID);
}

AccessibilityResult<AccessibilityObserverToken> AtspiAccessibilityClient::createObserver(
    std::int32_t processID, AccessibilityNotificationHandler handler) {
  if (!core_->bus) return std::unexpected(AccessibilityError::apiDisabled);
  if (processID <= 0) return std::unexpected(AccessibilityError::illegalArgument);
  return core_->observers->create(processID, std::move(handler));
}

AccessibilityResult<void> AtspiAccessibilityClient::addNotification(AccessibilityObserverToken observer,
                                                                    const AccessibilityElement& element,
                                                                    std::string_view notification) {
  if (!core_->bus) return std::unexpected(AccessibilityError::apiDisabled);
  if (!core_->observers->processOf(observer)) return std::unexpected(AccessibilityError::invalidObserver);
  const bool fromWindowEvents = isWindowEventNotification(notification);
  const bool fromAtspi =
      std::ranges::find(kAtspiEventNotifications, notification) != kAtspiEventNotifications.end();
  if (!fromWindowEvents && !fromAtspi) return std::unexpected(AccessibilityError::notificationUnsupported);
  const auto serverWindow = windowServerWindowOf(element);
  if (serverWindow && fromWindowEvents) return watchWindowEvents(observer, element, notification, *serverWindow);
  // The bus announces nothing of an application it does not show: its focused window changes with the
  // window manager's activations, and nothing else of it or its windows is ever announced.
  if (serverWindow || isApplicationWithoutTree(*core_, element)) return core_->observers->add(observer, element, notification);
  const auto target = core_->reach(element);
  if (!target) return std::unexpected(target.error());
  if (fromWindowEvents) {
    const auto window = core_->windowElementOf(*target);
    if (!window) return std::unexpected(window.error());
    const bool isWindow = *window && (*window)->object == target->object && !target->control;
    if (!isWindow) {
      // Of other elements only their destruction is known (AT-SPI's "defunct").
      if (notification != "AXUIElementDestroyed") return std::unexpected(AccessibilityError::notificationUnsupported);
      return core_->observers->add(observer, element, notification);
    }
    const auto windowID = core_->windowOfFrame(**window);
    if (!windowID) return std::unexpected(windowID.error());
    return watchWindowEvents(observer, element, notification, *windowID);
  }
  return core_->observers->add(observer, element, notification);
}

AccessibilityResult<void> AtspiAccessibilityClient::watchWindowEvents(AccessibilityObserverToken observer,
                                                                      const AccessibilityElement& element,
                                                                      std::string_view notification, std::uint32_t windowID) {
  if (core_->options.windowEvents == nullptr) return std::unexpected(AccessibilityError::notificationUnsupported);
  auto added = core_->observers->add(observer, element, notification);
  if (!added) return added;
  std::lock_guard lock(core_->mutex);
  if (!core_->windowWatches.contains(element)) {
    const auto token = core_->options.windowEvents->observeWindow(
        windowID, [observers = std::weak_ptr(core_->observers), element](const WindowEvent& event) {
          if (const auto table = observers.lock()) table->deliver(element, windowEventNotificationName(event.kind));
        });
    if (!token) {
      core_->observers->remove(observer, element, notification);
      return std::unexpected(AccessibilityError::invalidUIElement);
    }
    core_->windowWatches[element] = {windowID, *token};
  }
  return {};
}

AccessibilityResult<void> AtspiAccessibilityClient::removeNotification(AccessibilityObserverToken observer,
                                                                       const AccessibilityElement& element,
                                                                       std::string_view notification) {
  auto removed = core_->observers->remove(observer, element, notification);
  dropUnwantedWindowWatches();
  return removed;
}

void AtspiAccessibilityClient::destroyObserver(AccessibilityObserverToken observer) {
  core_->observers->destroy(observer);
  dropUnwantedWindowWatches();
}

void AtspiAccessibilityClient::dropUnwantedWindowWatches() {
  if (core_->options.windowEvents == nullptr) return;
  std::vector<WindowEventToken> unwanted;
  {
    std::lock_guard lock(core_->mutex);
    std::erase_if(core_->windowWatches, [&](const auto& entry) {
      const bool wanted = std::ranges::any_of(kWindowEventNotifications, [&](std::string_view name) {
        return core_->observers->isWanted(entry.first, name);
      });
      if (!wanted) unwanted.push_back(entry.second.token);
      return !wanted;
    });
  }
  for (const auto token : unwanted) core_->options.windowEvents->removeWindowObserver(token);
}

}  // namespace platform
