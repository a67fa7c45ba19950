#pragma once
// The state of an AtspiAccessibilityClient and what its operations share: reaching an element's
// object, its cached facts, its window, and the translation of call failures.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/accessibility/accessibility_client.hpp"
#include "platform/accessibility/accessibility_observers.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/accessibility/atspi/atspi_bus.hpp"
#include "platform/accessibility/atspi/atspi_element_cache.hpp"
#include "platform/accessibility/atspi/atspi_event_listener.hpp"
#include "platform/accessibility/atspi/atspi_object_reads.hpp"
#include "platform/accessibility/atspi/atspi_replies.hpp"
#include "platform/accessibility/atspi/atspi_toolkit.hpp"
#include "platform/accessibility/atspi/atspi_value_changes.hpp"
#include "platform/accessibility/atspi/frame_window_match.hpp"
#include "platform/accessibility/atspi/x11_wheel_input.hpp"
#include "platform/accessibility/atspi/x11_window_directory.hpp"

namespace platform {

// The standard window controls, which AT-SPI has no objects for: the client makes them elements of
// their own under the window element's path.
enum class AtspiWindowControl { close, minimize, zoom };

// What the reads of one batch share: the replies of the calls made ahead, and each X window's facts,
// read once for all the elements of the batch.
struct AtspiReadBatch {
  AtspiReplies replies;
  std::unordered_map<std::uint32_t, std::expected<std::optional<X11ClientWindow>, std::string>> windows;
  // The popup windows of each process, listed once for all the batch's elements.
  std::unordered_map<std::int32_t, std::expected<std::vector<X11ClientWindow>, std::string>> popups;
  // The element reads read ahead for each application's peer, which tell when reading its whole cache
  // of objects is worth it (atspi_cache_items.hpp).
  std::unordered_map<std::string, std::size_t> elementReads = {};
};

// An element reached: its object on the bus and how long its calls may wait.
struct AtspiTarget {
  AccessibilityElement element;
  AtspiObject object;
  std::chrono::milliseconds timeout;
  // Set for a standard window control (the object is then its window's).
  std::optional<AtspiWindowControl> control;
  // Set while the element is read in a batch.
  AtspiReadBatch* batch = nullptr;
  // Its application's toolkit, which says how its bridge is asked.
  AtspiToolkit toolkit = AtspiToolkit::unknown;
};

// What does not change for an object: its role and interfaces.
struct AtspiElementFacts {
  std::uint32_t role = 0;
  std::uint32_t interfaces = 0;
};

struct AtspiClientLife;

// Where an element sits: its window's object, and the popup (an open menu) within it that holds it,
// which the toolkit places on a window of its own.
struct AtspiWindowPlace {
  AtspiObject window;
  std::optional<AtspiObject> popup;
};

struct AtspiClientCore {
  // The elements each cache of elements keeps at least.
  static constexpr std::size_t kAtspiElementCacheLimit = 16384;

  explicit AtspiClientCore(AtspiAccessibilityClientOptions options);
  ~AtspiClientCore();

  AtspiAccessibilityClientOptions options;
  std::unique_ptr<AtspiBus> bus;
  std::string busFailure;
  std::unique_ptr<X11WindowDirectory> windows;
  // What scrolling uses: the wheel, null when the display has no XTest (scrolling then cannot complete),
  // and the value changes the applications announce, which wake its waits.
  struct Scrolling {
    std::unique_ptr<X11WheelInput> wheel;
    AtspiValueChanges valueChanges;
  } scrolling;
  std::shared_ptr<AccessibilityObservers> observers;
  // The event listener and workspace observation, made once the core is in place.
  std::unique_ptr<AtspiClientLife> life;

  // Everything below is guarded by `mutex`.
  mutable std::mutex mutex;
  // What was learnt of the bus's peers: each one's process, each application's toolkit as it said it
  // (or when it last left that unsaid), and the peer of each application's process.
  struct Peers {
    struct Toolkit {
      AtspiToolkit toolkit = AtspiToolkit::unknown;
      std::chrono::steady_clock::time_point askedAt;
    };
    std::unordered_map<std::string, std::int32_t> processes;
    std::unordered_map<std::string, Toolkit> toolkits;
    std::map<std::int32_t, std::string> applications;
  } peers;
  std::unordered_map<AccessibilityElement, std::chrono::milliseconds> elementTimeouts;
  std::map<std::int32_t, std::chrono::milliseconds> applicationTimeouts;
  AtspiElementCache<AtspiElementFacts> facts{kAtspiElementCacheLimit};
  // Whether each element had children when a batch last counted them.
  AtspiElementCache<bool> childrenCounted{kAtspiElementCacheLimit};
  std::unordered_map<AccessibilityElement, FrameWindowMatch> frameWindows;
  // Why a window element's X window could not be told, as its last match said.
  std::unordered_map<AccessibilityElement, std::string> frameMismatches;
  // The object of each application that AT-SPI last said took the focus.
  std::unordered_map<std::string, AtspiObject> focusedObjects;
  // The window object of an element, and its popup, as its ancestors last said.
  AtspiElementCache<AtspiWindowPlace> windowObjects{kAtspiElementCacheLimit};
  // The batch each thread's reads share while it holds a read scope (AccessibilityReadScope).
  std::unordered_map<std::thread::id, AtspiReadBatch*> scopeBatches;
  struct WindowWatch {
    std::uint32_t windowID = 0;
    WindowEventToken token = 0;
  };
  std::unordered_map<AccessibilityElement, WindowWatch> windowWatches;
  // What is kept of the buses used before the current one.
  struct EarlierBuses {
    // The bus's reconnections when the caches were last emptied for one.
    std::uint64_t reconnectionsForgotten = 0;
    // The processes seen on them (atspi_bus_loss.hpp).
    std::set<std::int32_t> processes;
  } earlierBuses;

  // Checks trust and the element, finds the application's bus name for an application element that
  // has none yet, refuses a call to this process from the GTK main thread. Within a read scope of the
  // calling thread the target reads in the scope's batch.
  AccessibilityResult<AtspiTarget> reach(const AccessibilityElement& element);
  // Once the bus came back over a new connection, the names the old one gave mean nothing: what was
  // learnt of peers and objects is forgotten, and an element's peer is trusted only while it is still
  // the element's process.
  void forgetTheOldBus();
  bool peerStillBelongsTo(const AtspiTarget& target);
  AtspiObjectReads reads(const AtspiTarget& target) const { return reads(target.object, target); }
  // Reads of another object of the same application with the target's time-out and batch.
  AtspiObjectReads reads(const AtspiObject& object, const AtspiTarget& relative) const {
    return {*bus, object, relative.timeout, relative.batch == nullptr ? nullptr : &relative.batch->replies,
            relative.toolkit};
  }
  AtspiObjectReads reads(const AtspiObject& object, std::chrono::milliseconds timeout) const {
    return {*bus, object, timeout};
  }
  AccessibilityResult<AtspiElementFacts> factsOf(const AtspiTarget& target);
  // Whether the element had children when a batch last counted them (false when never counted), and
  // what a batch counted.
  bool hadChildren(const AtspiTarget& target) const;
  void noteChildren(const AtspiTarget& target, bool some);
  // Whether factsOf, or windowElementOf, answers without asking the target.
  bool knowsFactsOf(const AtspiTarget& target) const;
  bool knowsWindowOf(const AtspiTarget& target) const;
  // The element of an object of the same application.
  AccessibilityElement elementOf(const AtspiTarget& relative, const AtspiObject& object) const;
  // The element of an object seen in an event; nullopt when its process cannot be learnt.
  std::optional<AccessibilityElement> elementOfPeer(const AtspiObject& object);
  AccessibilityElement applicationElementOf(std::int32_t processID, const std::string& peer) const;
  // The toolkit of the target's application, asked once (again a second after it left it unsaid).
  AtspiToolkit toolkitOf(const AtspiTarget& target);
  // The end offset for which the target's application answers GetText with the whole text; nullopt
  // when none is known to, and a text is asked by its length.
  static std::optional<std::int32_t> textEndOffsetOf(const AtspiTarget& target);
  // Whether the target's toolkit measures window coordinates as screen coordinates less the origin of
  // the element's toplevel (GTK 3's accessibility bridge does, asking the X server for both origins).
  static bool measuresWindowFromScreen(const AtspiTarget& target) { return target.toolkit == AtspiToolkit::gtk3; }

  // The window element the element belongs to (itself for a window element); nullopt for an
  // application element.
  AccessibilityResult<std::optional<AtspiTarget>> windowElementOf(const AtspiTarget& target);
  // The popup element the element belongs to (itself for a popup); nullopt outside popups.
  AccessibilityResult<std::optional<AtspiTarget>> popupElementOf(const AtspiTarget& target);
  AccessibilityResult<std::optional<AtspiWindowPlace>> placeOf(const AtspiTarget& target);
  // The X window of a window element. Its content frame is the frame the element's extents measure
  // (`measuredFrame`), which its window-relative extents are relative to.
  AccessibilityResult<std::uint32_t> windowOfFrame(const AtspiTarget& frame);
  AccessibilityResult<X11ClientWindow> clientWindowOf(const AtspiTarget& frame);
  // Why the last match of a window element found no X window; nullopt when it found one or none was made.
  std::optional<std::string> frameMismatchOf(const AtspiTarget& frame) const;
  // The peer of a process's application on the bus (blocking registry scan when not known).
  std::optional<std::string> findApplicationPeer(std::int32_t processID, std::chrono::milliseconds timeout);
  std::optional<std::int32_t> processOfPeer(const std::string& peer, std::chrono::milliseconds timeout);
};

// A failed call in the client's words: a time-out is `cannotComplete`, a gone object
// `invalidUIElement`, something not offered `whenNotOffered`.
AccessibilityError accessibilityErrorOf(const AtspiCallError& error,
                                        AccessibilityError whenNotOffered = AccessibilityError::attributeUnsupported);

// What names a standard window control: the suffix of its element's path ("#close"), the window's
// attribute that gives it ("AXCloseButton", also its subrole), and the window's AT-SPI action it performs.
struct AtspiWindowControlNames {
  AtspiWindowControl control;
  std::string_view pathSuffix;
  std::string_view attribute;
  std::string_view windowAction;
};
const AtspiWindowControlNames& namesOf(AtspiWindowControl control);
std::optional<AtspiWindowControl> windowControlOfAttribute(std::string_view attribute);
// The control a path names, and the path of its window.
std::optional<AtspiWindowControl> windowControlOfPath(std::string_view path, std::string_view* windowPath);

}  // namespace platform
