#pragma once
// AccessibilityClient: reading and driving other applications through their accessibility trees.
// Attributes, actions and notifications are named by text ("AXTitle", "AXPress", "AXMoved"); every call
// answers a value or an AccessibilityError. Calls block the calling thread until the target answers or
// the element's messaging time-out passes (then `cannotComplete`), so callers make them on threads of
// their own, never on a strand or the main context. Thread-safe.
//
// Observers: an observer belongs to one process; each (element, notification) added to it is delivered
// to its handler on the main context (the MainContextPost the backend was given). A handler is not
// called once its observer is destroyed, even for a delivery already on its way.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/case_name.hpp"
#include "platform/accessibility/accessibility_element.hpp"
#include "platform/accessibility/accessibility_error.hpp"
#include "platform/accessibility/accessibility_value.hpp"

namespace platform {

template <typename T>
using AccessibilityResult = std::expected<T, AccessibilityError>;

// How long a call waits for a target whose element has no messaging time-out of its own.
inline constexpr std::chrono::milliseconds kDefaultAccessibilityMessagingTimeout{2000};

struct AccessibilityNotification {
  // The element the notification was added for.
  AccessibilityElement element;
  std::string name;
  // The element it tells of, when that is another one: the menu that opened or closed, for "AXMenuOpened"
  // and "AXMenuClosed" added on the application.
  std::optional<AccessibilityElement> subject = std::nullopt;
  friend bool operator==(const AccessibilityNotification&, const AccessibilityNotification&) = default;
};

// Why a window's tree cannot be read since the accessibility bus went away: no bus can be reached now,
// or a new bus runs and the window's application registered on the old one and not on it.
FOUNDATION_NAMED_ENUM(AccessibilityBusLoss, busGone, applicationOnEarlierBus)

using AccessibilityObserverToken = std::uint64_t;
using AccessibilityNotificationHandler = std::function<void(const AccessibilityNotification&)>;

// What the sandbox probe found: the sandbox entitlement of this process, as the preflight reads it.
FOUNDATION_NAMED_ENUM(SandboxProbeStatus, made, taskUnavailable, readFailed)

struct SandboxProbe {
  SandboxProbeStatus status = SandboxProbeStatus::made;
  // Of `readFailed`.
  std::int32_t errorCode = 0;
  // Of `made`: the entitlement's value, none when the process has no such entitlement.
  std::optional<AccessibilityValue> entitlement;
};

// What an array attribute's value answers to a count and to a ranged read: its size, and up to
// `maximumCount` of its values from `index` on; `illegalArgument` for a value of another kind, an index
// outside the array or a count below 1. Backends that read the whole value share these.
AccessibilityResult<std::int64_t> arrayValueCount(const AccessibilityValue& value);
AccessibilityResult<std::vector<AccessibilityValue>> arrayValueRange(const AccessibilityValue& value,
                                                                     std::int64_t index, std::int64_t maximumCount);

// While one lives, the reads its client makes on the thread that began it are one look at the targets:
// what a target answered once is what later reads of that look find, without asking it again. Ends
// when destroyed, on the thread that began it.
class AccessibilityReadScope {
 public:
  virtual ~AccessibilityReadScope() = default;
};

class AccessibilityClient {
 public:
  virtual ~AccessibilityClient() = default;

  // A look of the calling thread's reads (AccessibilityReadScope); within one already begun, or where
  // the backend keeps nothing between calls, null: every read then asks on its own.
  virtual std::unique_ptr<AccessibilityReadScope> beginReadScope();

  // Whether this process may use accessibility at all; when not, calls answer `apiDisabled`.
  virtual bool isProcessTrusted() = 0;
  virtual SandboxProbe probeSandbox() = 0;

  // The application element of a process. It always succeeds; calls on it fail when the process has
  // no accessibility tree.
  virtual AccessibilityElement applicationElement(std::int32_t processID) = 0;

  virtual AccessibilityResult<AccessibilityValue> copyAttributeValue(const AccessibilityElement& element,
                                                                     std::string_view attribute) = 0;
  // One value per name, in order, in one call to the target; a name that cannot be read gives an
  // error value in its place. `notImplemented` when the target offers no such call.
  virtual AccessibilityResult<std::vector<AccessibilityValue>> copyMultipleAttributeValues(
      const AccessibilityElement& element, std::span<const std::string> attributes) = 0;
  // The same attributes of several elements: one outcome per element, in order, each what
  // copyMultipleAttributeValues answers for that element. A backend that can make the calls of several
  // elements at once does; by default each element is one call.
  virtual std::vector<AccessibilityResult<std::vector<AccessibilityValue>>> copyMultipleAttributeValuesOfElements(
      std::span<const AccessibilityElement> elements, std::span<const std::string> attributes);
  // The number of values of an array attribute.
  virtual AccessibilityResult<std::int64_t> getAttributeValueCount(const AccessibilityElement& element,
                                                                   std::string_view attribute) = 0;
  // Up to `maximumCount` values of an array attribute from `index` on.
  virtual AccessibilityResult<std::vector<AccessibilityValue>> copyAttributeValues(const AccessibilityElement& element,
                                                                                   std::string_view attribute,
                                                                                   std::int64_t index,
                                                                                   std::int64_t maximumCount) = 0;
  virtual AccessibilityResult<bool> isAttributeSettable(const AccessibilityElement& element,
                                                        std::string_view attribute) = 0;
  // Whether the attribute is settable on each of several elements: one outcome per element, in order,
  // each what isAttributeSettable answers for it. By default each element is one call.
  virtual std::vector<AccessibilityResult<bool>> isAttributeSettableOfElements(
      std::span<const AccessibilityElement> elements, std::string_view attribute);
  // The value of a parameterized attribute ("AXBoundsForRange" with a range) for `parameter`. A backend
  // that offers none answers `parameterizedAttributeUnsupported`.
  virtual AccessibilityResult<AccessibilityValue> copyParameterizedAttributeValue(const AccessibilityElement& element,
                                                                                  std::string_view attribute,
                                                                                  const AccessibilityValue& parameter);
  virtual AccessibilityResult<std::vector<std::string>> copyAttributeNames(const AccessibilityElement& element) = 0;
  virtual AccessibilityResult<std::vector<std::string>> copyActionNames(const AccessibilityElement& element) = 0;
  // The action names of several elements: one outcome per element, in order, each what copyActionNames
  // answers for it. By default each element is one call.
  virtual std::vector<AccessibilityResult<std::vector<std::string>>> copyActionNamesOfElements(
      std::span<const AccessibilityElement> elements);
  virtual AccessibilityResult<void> setAttributeValue(const AccessibilityElement& element, std::string_view attribute,
                                                      const AccessibilityValue& value) = 0;
  virtual AccessibilityResult<void> performAction(const AccessibilityElement& element, std::string_view action) = 0;
  // The time-out of later calls on this element; 0 gives it back the default. `illegalArgument` when
  // negative or not a number.
  virtual AccessibilityResult<void> setMessagingTimeout(const AccessibilityElement& element, double seconds) = 0;
  virtual AccessibilityResult<std::int32_t> getPid(const AccessibilityElement& element) = 0;
  // The window-server number of the window a window element stands for; `illegalArgument` when the
  // element is no window or its window cannot be told apart.
  virtual AccessibilityResult<std::uint32_t> windowNumber(const AccessibilityElement& element) = 0;
  // Why windowNumber failed for the element, for a person to read in the failure: what the element
  // gave and which windows did not fit it. nullopt when the backend cannot tell.
  virtual std::optional<std::string> windowNumberFailureReason(const AccessibilityElement& element);
  // Whether the window's tree is out of reach because the accessibility bus went away; nullopt when it is
  // not (or the backend cannot tell). Asked after a call answered `apiDisabled`.
  virtual std::optional<AccessibilityBusLoss> busLossOfWindow(std::uint32_t windowID);

  virtual AccessibilityResult<AccessibilityObserverToken> createObserver(std::int32_t processID,
                                                                         AccessibilityNotificationHandler handler) = 0;
  virtual AccessibilityResult<void> addNotification(AccessibilityObserverToken observer,
                                                    const AccessibilityElement& element,
                                                    std::string_view notification) = 0;
  virtual AccessibilityResult<void> removeNotification(AccessibilityObserverToken observer,
                                                       const AccessibilityElement& element,
                                                       std::string_view notification) = 0;
  // Removes every notification of the observer; an unknown token does nothing.
  virtual void destroyObserver(AccessibilityObserverToken observer) = 0;
};

}  // namespace platform
