#include "platform/accessibility/atspi/atspi_client_core.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/accessibility/atspi/atspi_bus_loss.hpp"

namespace platform {

namespace {

constexpr std::string_view kAtspiRegistryPeer = "org.a11y.atspi.Registry";
constexpr std::size_t kAtspiFactsCacheLimit = 16384;
constexpr int kAtspiMaximumDepth = 64;

// The key the element caches keep a target by: its element, unless that names the object otherwise (a
// window control's path, an application element reached by its process alone).
const AccessibilityElement& cacheKeyOf(const AtspiTarget& target, AccessibilityElement& built) {
  if (target.element.peer == target.object.peer && target.element.path == target.object.path) return target.element;
  built = AccessibilityElement{target.element.processID, target.object.peer, target.object.path};
  return built;
}

}  // namespace

AccessibilityError accessibilityErrorOf(const AtspiCallError& error, AccessibilityError whenNotOffered) {
  switch (error.failure) {
    case AtspiCallFailure::timedOut: return AccessibilityError::cannotComplete;
    case AtspiCallFailure::objectGone: return AccessibilityError::invalidUIElement;
    case AtspiCallFailure::notOffered: return whenNotOffered;
    case AtspiCallFailure::refused: return AccessibilityError::failure;
    // As for a client that never reached a bus: no accessibility bus now.
    case AtspiCallFailure::connectionLost: return AccessibilityError::apiDisabled;
  }
  return AccessibilityError::failure;
}

namespace {

constexpr std::array<AtspiWindowControlNames, 3> kAtspiWindowControls{{
    {AtspiWindowControl::close, "#close", "AXCloseButton", "window.close"},
    {AtspiWindowControl::minimize, "#minimize", "AXMinimizeButton", "window.minimize"},
    {AtspiWindowControl::zoom, "#zoom", "AXZoomButton", "window.toggle-maximized"},
}};

}  // namespace

const AtspiWindowControlNames& namesOf(AtspiWindowControl control) {
  return *std::ranges::find(kAtspiWindowControls, control, &AtspiWindowControlNames::control);
}

std::optional<AtspiWindowControl> windowControlOfAttribute(std::string_view attribute) {
  const auto found = std::ranges::find(kAtspiWindowControls, attribute, &AtspiWindowControlNames::attribute);
  if (found == kAtspiWindowControls.end()) return std::nullopt;
  return found->control;
}

std::optional<AtspiWindowControl> windowControlOfPath(std::string_view path, std::string_view* windowPath) {
  // '#' never appears in an object path, so a control's path cannot be mistaken for an object's.
  const auto mark = path.find('#');
  if (mark == std::string_view::npos) return std::nullopt;
  const auto found = std::ranges::find(kAtspiWindowControls, path.substr(mark), &AtspiWindowControlNames::pathSuffix);
  if (found == kAtspiWindowControls.end()) return std::nullopt;
  if (windowPath != nullptr) *windowPath = path.substr(0, mark);
  return found->control;
}

std::optional<std::int32_t> AtspiClientCore::processOfPeer(const std::string& peer,
                                                           std::chrono::milliseconds timeout) {
  {
    std::lock_guard lock(mutex);
    if (const auto found = peers.processes.find(peer); found != peers.processes.end()) return found->second;
  }
  const auto processID = bus->peerProcessID(peer, timeout);
  if (!processID) return std::nullopt;
  std::lock_guard lock(mutex);
  if (peers.processes.size() >= kAtspiFactsCacheLimit) peers.processes.clear();
  peers.processes.emplace(peer, *processID);
  return *processID;
}

namespace {

// How long an application that left its toolkit unsaid is asked as any toolkit is before it is asked again.
constexpr std::chrono::seconds kAtspiToolkitAskedAgainAfter{1};

}  // namespace

AtspiToolkit AtspiClientCore::toolkitOf(const AtspiTarget& target) {
  const auto& peer = target.object.peer;
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex);
    if (const auto found = peers.toolkits.find(peer); found != peers.toolkits.end()) {
      if (found->second.toolkit != AtspiToolkit::unknown || now - found->second.askedAt < kAtspiToolkitAskedAgainAfter) {
        return found->second.toolkit;
      }
    }
  }
  const auto toolkit = reads(target).toolkit();
  const auto learnt = toolkit ? *toolkit : AtspiToolkit::unknown;
  std::lock_guard lock(mutex);
  if (peers.toolkits.size() >= kAtspiFactsCacheLimit) peers.toolkits.clear();
  peers.toolkits.insert_or_assign(peer, Peers::Toolkit{learnt, now});
  return learnt;
}

std::optional<std::int32_t> AtspiClientCore::textEndOffsetOf(const AtspiTarget& target) {
  // Other toolkits' texts are asked by their length, the one way they all answer alike.
  if (target.toolkit == AtspiToolkit::gtk3) return kAtspiTextEndOfAtk;
  if (target.toolkit == AtspiToolkit::gtk4) return kAtspiTextEndClamped;
  return std::nullopt;
}

std::optional<std::string> AtspiClientCore::findApplicationPeer(std::int32_t processID,
                                                                std::chrono::milliseconds timeout) {
  forgetTheOldBus();
  {
    std::lock_guard lock(mutex);
    if (const auto found = peers.applications.find(processID); found != peers.applications.end()) return found->second;
  }
  const auto applications = reads(AtspiObject{std::string(kAtspiRegistryPeer), std::string(kAtspiRootPath)}, timeout)
                                .children();
  if (!applications) return std::nullopt;
  for (const auto& application : *applications) {
    const auto owner = processOfPeer(application.peer, timeout);
    if (owner && *owner == processID) {
      std::lock_guard lock(mutex);
      peers.applications[processID] = application.peer;
      return application.peer;
    }
  }
  return std::nullopt;
}

void AtspiClientCore::forgetTheOldBus() {
  // Looks for a bus that went away first: names learnt before are not used on a new one.
  bus->connected();
  const auto reconnections = bus->reconnections();
  std::lock_guard lock(mutex);
  if (reconnections == earlierBuses.reconnectionsForgotten) return;
  earlierBuses.reconnectionsForgotten = reconnections;
  for (const auto& [peer, processID] : peers.processes) earlierBuses.processes.insert(processID);
  for (const auto& [processID, peer] : peers.applications) earlierBuses.processes.insert(processID);
  peers = {};
  facts.clear();
  childrenCounted.clear();
  frameWindows.clear();
  frameMismatches.clear();
  focusedObjects.clear();
  windowObjects.clear();
}

bool AtspiClientCore::peerStillBelongsTo(const AtspiTarget& target) {
  {
    std::lock_guard lock(mutex);
    if (earlierBuses.reconnectionsForgotten == 0) return true;
  }
  return processOfPeer(target.object.peer, target.timeout) == target.element.processID;
}

AccessibilityResult<AtspiTarget> AtspiClientCore::reach(const AccessibilityElement& element) {
  if (!bus) return std::unexpected(AccessibilityError::apiDisabled);
  forgetTheOldBus();
  if (element.processID <= 0) return std::unexpected(AccessibilityError::invalidUIElement);
  // Our own widgets answer on the GTK main thread: asking them from it would wait for nobody.
  if (element.processID == getpid() && g_main_context_is_owner(g_main_context_default())) {
    return std::unexpected(AccessibilityError::cannotComplete);
  }
  AtspiTarget target{element, AtspiObject{element.peer, element.path}, kDefaultAccessibilityMessagingTimeout, {}};
  {
    std::lock_guard lock(mutex);
    if (const auto scope = scopeBatches.find(std::this_thread::get_id()); scope != scopeBatches.end()) {
      target.batch = scope->second;
    }
    if (const auto own = elementTimeouts.find(element); own != elementTimeouts.end()) {
      target.timeout = own->second;
    } else if (const auto application = applicationTimeouts.find(element.processID);
               application != applicationTimeouts.end()) {
      target.timeout = application->second;
    }
  }
  std::string_view windowPath;
  if (const auto control = windowControlOfPath(element.path, &windowPath)) {
    target.control = control;
    target.object.path = std::string(windowPath);
  }
  if (!target.object.peer.empty() && !peerStillBelongsTo(target)) target.object.peer.clear();
  if (target.object.peer.empty()) {
    const auto peer = findApplicationPeer(element.processID, target.timeout);
    if (!peer && atspiBusLossOf(*this, element.processID)) return std::unexpected(AccessibilityError::apiDisabled);
    if (!peer) return std::unexpected(AccessibilityError::invalidUIElement);
    target.object.peer = *peer;
  }
  target.toolkit = toolkitOf(target);
  return target;
}

AccessibilityResult<AtspiElementFacts> AtspiClientCore::factsOf(const AtspiTarget& target) {
  AccessibilityElement built;
  const auto& key = cacheKeyOf(target, built);
  {
    std::lock_guard lock(mutex);
    if (const auto found = facts.find(key)) return *found;
  }
  const auto objectReads = reads(target);
  const auto role = objectReads.role();
  if (!role) return std::unexpected(accessibilityErrorOf(role.error(), AccessibilityError::invalidUIElement));
  const auto interfaces = objectReads.interfaces();
  if (!interfaces) {
    return std::unexpected(accessibilityErrorOf(interfaces.error(), AccessibilityError::invalidUIElement));
  }
  const AtspiElementFacts found{*role, *interfaces};
  std::lock_guard lock(mutex);
  facts.put(key, found);
  return found;
}

bool AtspiClientCore::hadChildren(const AtspiTarget& target) const {
  AccessibilityElement built;
  std::lock_guard lock(mutex);
  return childrenCounted.find(cacheKeyOf(target, built)).value_or(false);
}

void AtspiClientCore::noteChildren(const AtspiTarget& target, bool some) {
  AccessibilityElement built;
  std::lock_guard lock(mutex);
  childrenCounted.put(cacheKeyOf(target, built), some);
}

bool AtspiClientCore::knowsFactsOf(const AtspiTarget& target) const {
  AccessibilityElement built;
  std::lock_guard lock(mutex);
  return facts.contains(cacheKeyOf(target, built));
}

bool AtspiClientCore::knowsWindowOf(const AtspiTarget& target) const {
  AccessibilityElement built;
  std::lock_guard lock(mutex);
  return windowObjects.contains(cacheKeyOf(target, built));
}

AccessibilityElement AtspiClientCore::elementOf(const AtspiTarget& relative, const AtspiObject& object) const {
  return AccessibilityElement{relative.element.processID, object.peer, object.path};
}

AccessibilityElement AtspiClientCore::applicationElementOf(std::int32_t processID, const std::string& peer) const {
  return AccessibilityElement{processID, peer, std::string(kAtspiRootPath)};
}

std::optional<AccessibilityElement> AtspiClientCore::elementOfPeer(const AtspiObject& object) {
  const auto processID = processOfPeer(object.peer, kDefaultAccessibilityMessagingTimeout);
  if (!processID) return std::nullopt;
  return AccessibilityElement{*processID, object.peer, object.path};
}

AccessibilityResult<std::optional<AtspiWindowPlace>> AtspiClientCore::placeOf(const AtspiTarget& target) {
  if (target.object.path == kAtspiRootPath) return std::optional<AtspiWindowPlace>{};
  AccessibilityElement built;
  const auto& key = cacheKeyOf(target, built);
  {
    std::lock_guard lock(mutex);
    if (auto found = windowObjects.find(key)) return found;
  }
  AtspiTarget current = target;
  current.control.reset();
  std::optional<AtspiObject> popup;
  const auto found = [&](AtspiWindowPlace place) {
    if (popup) place.popup = popup;
    std::lock_guard lock(mutex);
    windowObjects.put(key, place);
    return std::optional<AtspiWindowPlace>(std::move(place));
  };
  for (int depth = 0; depth < kAtspiMaximumDepth; ++depth) {
    if (!popup && !target.control) {
      // The role alone: one call for an ancestor whose facts are not known yet.
      current.element = elementOf(target, current.object);
      std::uint32_t role = 0;
      if (knowsFactsOf(current)) {
        const auto known = factsOf(current);
        if (!known) return std::unexpected(known.error());
        role = known->role;
      } else {
        const auto read = reads(current).role();
        if (!read) return std::unexpected(accessibilityErrorOf(read.error(), AccessibilityError::invalidUIElement));
        role = *read;
      }
      if (isPopupRole(role)) popup = current.object;
    }
    const auto parent = reads(current).parent();
    if (!parent) return std::unexpected(accessibilityErrorOf(parent.error(), AccessibilityError::invalidUIElement));
    if (isAtspiTopParent(*parent)) return found({current.object, std::nullopt});
    // An ancestor's window is its descendants' too: a tree read from the top walks one step per element.
    std::optional<AtspiWindowPlace> ancestorPlace;
    {
      std::lock_guard lock(mutex);
      ancestorPlace = windowObjects.find(AccessibilityElement{target.element.processID, parent->peer, parent->path});
    }
    if (ancestorPlace) return found(*ancestorPlace);
    current.object = *parent;
  }
  return std::unexpected(AccessibilityError::failure);
}

AccessibilityResult<std::optional<AtspiTarget>> AtspiClientCore::windowElementOf(const AtspiTarget& target) {
  const auto place = placeOf(target);
  if (!place) return std::unexpected(place.error());
  if (!*place) return std::optional<AtspiTarget>{};
  AtspiTarget window = target;
  window.control.reset();
  window.object = (*place)->window;
  window.element = elementOf(target, window.object);
  return std::optional<AtspiTarget>(window);
}

AccessibilityResult<std::optional<AtspiTarget>> AtspiClientCore::popupElementOf(const AtspiTarget& target) {
  const auto place = placeOf(target);
  if (!place) return std::unexpected(place.error());
  if (!*place || !(*place)->popup) return std::optional<AtspiTarget>{};
  AtspiTarget popup = target;
  popup.control.reset();
  popup.object = *(*place)->popup;
  popup.element = elementOf(target, popup.object);
  return std::optional<AtspiTarget>(popup);
}

AccessibilityResult<std::uint32_t> AtspiClientCore::windowOfFrame(const AtspiTarget& frame) {
  const auto client = clientWindowOf(frame);
  if (!client) return std::unexpected(client.error());
  return client->window;
}

namespace {

AccessibilityElement frameKey(const AtspiTarget& frame) {
  return {frame.element.processID, frame.object.peer, frame.object.path};
}

X11ClientWindow matched(X11ClientWindow window, const FrameWindowMatch& match) {
  window.contentFrame = measuredFrame(window, match);
  return window;
}

}  // namespace

AccessibilityResult<X11ClientWindow> AtspiClientCore::clientWindowOf(const AtspiTarget& frame) {
  const auto key = frameKey(frame);
  std::optional<FrameWindowMatch> known;
  {
    std::lock_guard lock(mutex);
    if (const auto found = frameWindows.find(key); found != frameWindows.end()) known = found->second;
  }
  // A window once matched stays the element's while it exists and keeps its owner, whatever its
  // title becomes.
  if (known) {
    // In a batch the window is read once for all its elements.
    auto window = frame.batch == nullptr ? windows->window(known->window) : [&] {
      auto& reads = frame.batch->windows;
      if (const auto held = reads.find(known->window); held != reads.end()) return held->second;
      return reads.emplace(known->window, windows->window(known->window)).first->second;
    }();
    if (!window) return std::unexpected(AccessibilityError::cannotComplete);
    if (*window && (*window)->processID == frame.element.processID) return matched(**window, *known);
  }
  const auto mismatch = [&](std::string reason, AccessibilityError error) -> AccessibilityResult<X11ClientWindow> {
    std::lock_guard lock(mutex);
    if (frameMismatches.size() >= kAtspiFactsCacheLimit) frameMismatches.clear();
    frameMismatches[key] = std::move(reason);
    return std::unexpected(error);
  };
  const auto objectReads = reads(frame);
  const auto name = objectReads.name();
  if (!name) {
    return mismatch("its name could not be read", accessibilityErrorOf(name.error(), AccessibilityError::invalidUIElement));
  }
  const auto extents = objectReads.windowExtents();
  if (!extents) {
    return mismatch("the window \"" + *name + "\" gives no size",
                    accessibilityErrorOf(extents.error(), AccessibilityError::illegalArgument));
  }
  const auto candidates = windows->windowsOf(frame.element.processID);
  if (!candidates) {
    return mismatch("the process's windows could not be listed: " + candidates.error(), AccessibilityError::cannotComplete);
  }
  const auto chosen = matchFrameWindow(*candidates, *name, extents->width, extents->height);
  if (!chosen) return mismatch("the window \"" + *name + "\": " + chosen.error(), AccessibilityError::illegalArgument);
  std::lock_guard lock(mutex);
  if (frameWindows.size() >= kAtspiFactsCacheLimit) frameWindows.clear();
  frameMismatches.erase(key);
  frameWindows[key] = *chosen;
  for (const auto& candidate : *candidates) {
    if (candidate.window == chosen->window) return matched(candidate, *chosen);
  }
  return std::unexpected(AccessibilityError::failure);
}

std::optional<std::string> AtspiClientCore::frameMismatchOf(const AtspiTarget& frame) const {
  std::lock_guard lock(mutex);
  if (const auto found = frameMismatches.find(frameKey(frame)); found != frameMismatches.end()) return found->second;
  return std::nullopt;
}

}  // namespace platform
