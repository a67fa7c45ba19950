#pragma once
// SimulatedAccessibility: other applications' accessibility trees as the test builds them, behind
// AccessibilityClient, for exact scenario tests. Each application has elements with attribute tables
// (a value of any kind, or the error code the read answers), settable flags and action names whose
// effects the test scripts. A window element can stand for a window of a SimulatedDesktop: its
// "AXPosition", "AXSize" and "AXMinimized" are that window's outer frame and state (writes move, resize
// and minimise it), its window number is the window's, and the window's events reach observers as
// "AXMoved", "AXResized", "AXWindowMiniaturized", "AXWindowDeminiaturized" and "AXUIElementDestroyed".
//
// Targets take virtual time: a call of a process given a latency advances the test's clock by it; a
// call that would take longer than the element's messaging time-out, or any call of a process that
// never answers, advances the clock by the time-out and answers `cannotComplete`. Every call is counted,
// per call, per element and per attribute read. Thread-safe; notifications are posted with the
// MainContextPost given (at once, on the posting thread, when none is).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/text/case_name.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/accessibility/accessibility_observers.hpp"
#include "platform/desktop/main_context_post.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace platform {

FOUNDATION_NAMED_ENUM(SimulatedAccessibilityCall, copyAttributeValue, copyMultipleAttributeValues,
                      getAttributeValueCount, copyAttributeValues, isAttributeSettable, copyAttributeNames,
                      copyActionNames, setAttributeValue, performAction, setMessagingTimeout, getPid, windowNumber,
                      createObserver, addNotification, removeNotification, copyParameterizedAttributeValue)

// What performing an action does; its answer is the call's. Runs outside the simulation's lock, so it
// may change the world (`setAttribute`, `postNotification`, a desktop window).
using SimulatedActionEffect = std::function<AccessibilityResult<void>()>;
// What writing an attribute does instead of storing the value; its answer is the call's.
using SimulatedWriteEffect = std::function<AccessibilityResult<void>(const AccessibilityValue&)>;

// What a parameterized attribute answers for a parameter. Runs outside the simulation's lock.
using SimulatedParameterizedAttribute = std::function<AccessibilityResult<AccessibilityValue>(const AccessibilityValue&)>;

// For `failNextCalls`: every call from now on.
inline constexpr std::size_t kEverySimulatedCall = std::numeric_limits<std::size_t>::max();

class SimulatedAccessibility final : public AccessibilityClient {
 public:
  // Latencies and targets that never answer need `clock`; window elements need `desktop`, which must
  // outlive the simulation.
  explicit SimulatedAccessibility(foundation::VirtualClock* clock = nullptr, SimulatedDesktop* desktop = nullptr,
                                  MainContextPost post = {});
  ~SimulatedAccessibility() override;
  SimulatedAccessibility(const SimulatedAccessibility&) = delete;
  SimulatedAccessibility& operator=(const SimulatedAccessibility&) = delete;

  // --- the world ---
  // The application's element, with "AXRole" "AXApplication".
  AccessibilityElement addApplication(std::int32_t processID);
  // A new element of an application added before, with "AXRole" when `role` is given.
  AccessibilityElement addElement(std::int32_t processID, std::string_view role = {});
  // A window element ("AXRole" "AXWindow") standing for the desktop's window.
  AccessibilityElement addWindowElement(std::int32_t processID, std::uint32_t windowID);
  void setAttribute(const AccessibilityElement& element, std::string_view attribute, AccessibilityValue value,
                    bool settable = false);
  // The attribute exists; reading it answers `code` (`noValue` for an attribute with no value).
  void setAttributeError(const AccessibilityElement& element, std::string_view attribute, AccessibilityError code);
  void setSettable(const AccessibilityElement& element, std::string_view attribute, bool settable);
  void setWriteEffect(const AccessibilityElement& element, std::string_view attribute, SimulatedWriteEffect effect);
  // The element's actions, in order; an action without an effect just succeeds.
  void setActions(const AccessibilityElement& element, std::vector<std::string> actions);
  void setActionEffect(const AccessibilityElement& element, std::string_view action, SimulatedActionEffect effect);
  // A parameterized attribute of the element; one it has not been given answers
  // `parameterizedAttributeUnsupported`.
  void setParameterizedAttribute(const AccessibilityElement& element, std::string_view attribute,
                                 SimulatedParameterizedAttribute answer);
  // The window number of an element that stands for no desktop window (unset: `illegalArgument`).
  void setWindowNumber(const AccessibilityElement& element, std::uint32_t windowID);
  // The element is gone: calls on it answer `invalidUIElement`; observers that added
  // "AXUIElementDestroyed" for it are told.
  void destroyElement(const AccessibilityElement& element);
  // The target rebuilt the element: the same attributes and actions under a new reference, which it
  // answers; the old reference answers `invalidUIElement`. Attribute values that hold the old reference
  // are left as they are (the test sets them anew when it wants).
  AccessibilityElement changeIdentity(const AccessibilityElement& element);
  // Posts the notification to the observers that added it for the element; `subject` is the element it
  // tells of when that is another one (the menu of an "AXMenuOpened" added on the application).
  void postNotification(const AccessibilityElement& element, std::string_view notification,
                        const std::optional<AccessibilityElement>& subject = std::nullopt);

  // --- this process and the targets ---
  void setTrusted(bool trusted);
  void setSandboxProbe(SandboxProbe probe);
  void setCallLatency(std::int32_t processID, std::chrono::nanoseconds latency);
  void setNeverAnswers(std::int32_t processID, bool neverAnswers);
  // The next `count` calls of `call` answer `code` (after their latency).
  void failNextCalls(SimulatedAccessibilityCall call, AccessibilityError code, std::size_t count = 1);

  // --- counters ---
  std::size_t callCount(SimulatedAccessibilityCall call) const;
  // Calls that reached the element's application, of any kind.
  std::size_t callCount(const AccessibilityElement& element) const;
  // Reads of the attribute, single, multiple and ranged.
  std::size_t attributeReadCount(const AccessibilityElement& element, std::string_view attribute) const;
  // The time-out the element's calls wait for now.
  std::chrono::nanoseconds messagingTimeout(const AccessibilityElement& element) const;
  std::size_t observerCount() const;
  std::size_t notificationRegistrationCount() const;

  // --- AccessibilityClient ---
  bool isProcessTrusted() override;
  SandboxProbe probeSandbox() override;
  AccessibilityElement applicationElement(std::int32_t processID) override;
  AccessibilityResult<AccessibilityValue> copyAttributeValue(const AccessibilityElement& element,
                                                             std::string_view attribute) override;
  AccessibilityResult<std::vector<AccessibilityValue>> copyMultipleAttributeValues(
      const AccessibilityElement& element, std::span<const std::string> attributes) override;
  AccessibilityResult<std::int64_t> getAttributeValueCount(const AccessibilityElement& element,
                                                           std::string_view attribute) override;
  AccessibilityResult<std::vector<AccessibilityValue>> copyAttributeValues(const AccessibilityElement& element,
                                                                           std::string_view attribute,
                                                                           std::int64_t index,
                                                                           std::int64_t maximumCount) override;
  AccessibilityResult<bool> isAttributeSettable(const AccessibilityElement& element,
                                                std::string_view attribute) override;
  AccessibilityResult<AccessibilityValue> copyParameterizedAttributeValue(const AccessibilityElement& element,
                                                                          std::string_view attribute,
                                                                          const AccessibilityValue& parameter) override;
  AccessibilityResult<std::vector<std::string>> copyAttributeNames(const AccessibilityElement& element) override;
  AccessibilityResult<std::vector<std::string>> copyActionNames(const AccessibilityElement& element) override;
  AccessibilityResult<void> setAttributeValue(const AccessibilityElement& element, std::string_view attribute,
                                              const AccessibilityValue& value) override;
  AccessibilityResult<void> performAction(const AccessibilityElement& element, std::string_view action) override;
  AccessibilityResult<void> setMessagingTimeout(const AccessibilityElement& element, double seconds) override;
  AccessibilityResult<std::int32_t> getPid(const AccessibilityElement& element) override;
  AccessibilityResult<std::uint32_t> windowNumber(const AccessibilityElement& element) override;
  AccessibilityResult<AccessibilityObserverToken> createObserver(std::int32_t processID,
                                                                 AccessibilityNotificationHandler handler) override;
  AccessibilityResult<void> addNotification(AccessibilityObserverToken observer, const AccessibilityElement& element,
                                            std::string_view notification) override;
  AccessibilityResult<void> removeNotification(AccessibilityObserverToken observer,
                                               const AccessibilityElement& element,
                                               std::string_view notification) override;
  void destroyObserver(AccessibilityObserverToken observer) override;

 private:
  struct Attribute {
    explicit Attribute(AccessibilityResult<AccessibilityValue> initial) : value(std::move(initial)) {}
    AccessibilityResult<AccessibilityValue> value;
    bool settable = false;
    SimulatedWriteEffect writeEffect;
    std::size_t reads = 0;
  };
  struct Element {
    std::int32_t processID = 0;
    bool destroyed = false;
    // In the order they were first set.
    std::vector<std::pair<std::string, Attribute>> attributes;
    std::vector<std::string> actions;
    std::map<std::string, SimulatedActionEffect, std::less<>> actionEffects;
    std::map<std::string, SimulatedParameterizedAttribute, std::less<>> parameterizedAttributes;
    // The desktop window it stands for.
    std::optional<std::uint32_t> desktopWindow;
    std::optional<std::uint32_t> windowNumber;
    std::optional<std::chrono::nanoseconds> messagingTimeout;
    std::size_t calls = 0;
    Attribute* find(std::string_view attribute);
  };
  struct Application {
    AccessibilityElement element;
    std::chrono::nanoseconds latency{};
    bool neverAnswers = false;
  };
  struct CallScript {
    std::deque<AccessibilityError> failures;
    // A kEverySimulatedCall script.
    std::optional<AccessibilityError> always;
    std::size_t calls = 0;
  };
  // The element's state as the call found it, once the target has answered.
  struct Reached {
    std::optional<std::uint32_t> desktopWindow;
  };

  static Attribute simulatedAttribute(AccessibilityResult<AccessibilityValue> value, bool settable = false,
                                      std::size_t reads = 0);
  // Counts the call, checks trust and the element, takes the target's time; the error it answers, if any.
  AccessibilityResult<Reached> enterCall(SimulatedAccessibilityCall call, const AccessibilityElement& element);
  AccessibilityResult<void> enterObserverCall(SimulatedAccessibilityCall call);
  // Needs the lock held.
  Element& elementOf(const AccessibilityElement& element);
  Element* liveElement(const AccessibilityElement& element);
  std::chrono::nanoseconds timeoutOf(const AccessibilityElement& element) const;
  AccessibilityElement newReference(std::int32_t processID);
  std::optional<AccessibilityError> scriptedFailure(SimulatedAccessibilityCall call);
  // A desktop-window attribute of an element that stands for a window; nullopt for any other attribute.
  std::optional<AccessibilityResult<AccessibilityValue>> desktopAttribute(std::uint32_t windowID,
                                                                          std::string_view attribute) const;
  std::optional<AccessibilityResult<void>> writeDesktopAttribute(std::uint32_t windowID, std::string_view attribute,
                                                                 const AccessibilityValue& value);
  AccessibilityResult<AccessibilityValue> readAttribute(const AccessibilityElement& element,
                                                        std::string_view attribute, const Reached& reached);

  foundation::VirtualClock* clock_;
  SimulatedDesktop* desktop_;
  std::shared_ptr<AccessibilityObservers> observers_;
  mutable std::mutex mutex_;
  bool trusted_ = true;
  SandboxProbe sandboxProbe_;
  std::uint64_t nextElement_ = 1;
  std::unordered_map<AccessibilityElement, Element> elements_;
  std::map<std::int32_t, Application> applications_;
  std::map<SimulatedAccessibilityCall, CallScript> scripts_;
  std::vector<WindowEventToken> windowObservations_;
};

}  // namespace platform
