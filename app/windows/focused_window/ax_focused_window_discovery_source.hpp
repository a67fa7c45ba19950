#pragma once
// AXFocusedWindowDiscoverySource: which window of another application has accessibility focus, read
// once or followed as a stream. The stream begins with the reading made when it opened; every
// "AXFocusedWindowChanged" of the process is a trigger for a fresh read, never a value: per stream at
// most one read runs and at most one more is owed, however many notifications arrive meanwhile. A
// failure after the stream opened is its last element (`sourceFailed`); a consumer that lets its
// stream go ends the observation.
//
// The source's tables live on the main executor, which every operation moves to first; reads run one
// after another on the source's query lane, and each stream's observer is attached and detached on a
// lane of its own. Tasks and callbacks that reach back into the source hold it weakly. Going away, the
// source finishes every stream and detaches every observer. Nothing here polls or times out: each
// accessibility call is bounded by its messaging time-out.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <set>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/accessibility_source/cancellable_main_task.hpp"
#include "app/windows/focused_window/ax_focused_window_observer_registration.hpp"
#include "app/windows/focused_window/ax_focused_window_query.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class AXFocusedWindowDiscoverySource final : public FocusedWindowDiscoverySource,
                                             public std::enable_shared_from_this<AXFocusedWindowDiscoverySource>,
                                             private foundation::Actor {
 public:
  // `client` outlives the source. `lanes` gives the query's lane and one per stream.
  static std::shared_ptr<AXFocusedWindowDiscoverySource> make(boost::asio::any_io_executor mainExecutor,
                                                              platform::AccessibilityClient& client,
                                                              AccessibilityCallLanes lanes);
  // On the main executor.
  ~AXFocusedWindowDiscoverySource() override;

  boost::asio::awaitable<
      std::expected<ObservationStream<FocusedWindowDiscoveryEvent>, FocusedWindowDiscoveryFailure>>
  observeFocusedWindow(std::int32_t processID) override;
  // Makes no sandbox or permission check of its own: a read that is refused fails as the read.
  boost::asio::awaitable<std::expected<FocusedWindowDiscoveryEvent, FocusedWindowDiscoveryFailure>>
  readFocusedWindow(std::int32_t processID) override;

  // Streams installed and not yet ended; main executor only.
  std::size_t observationCount() const { return registrations_.size(); }

 private:
  using Stream = ObservationStream<FocusedWindowDiscoveryEvent>;
  // The source holds its streams weakly: a stream nobody else holds tells the source it was let go.
  using WeakStream = std::weak_ptr<foundation::BoundedStream<FocusedWindowDiscoveryEvent>>;
  using Registration = std::shared_ptr<AXFocusedWindowObserverRegistration>;
  using Failure = FocusedWindowDiscoveryFailure;
  using ReadResult = std::expected<FocusedWindowReading, Failure>;

  AXFocusedWindowDiscoverySource(boost::asio::any_io_executor mainExecutor, platform::AccessibilityClient& client,
                                 AccessibilityCallLanes lanes);

  boost::asio::awaitable<std::expected<Stream, Failure>> openObservation(std::int32_t processID);
  Registration makeRegistration(const foundation::Uuid& id, std::int32_t processID);
  // A stream whose release stops the observation.
  Stream makeStream(const foundation::Uuid& id);
  void install(const foundation::Uuid& id, Registration registration, const Stream& stream);
  void abandonOpening(const foundation::Uuid& id, const Registration& registration, const Stream& stream);
  void handleRegistrationEvent(const foundation::Uuid& id, FocusedWindowRegistrationEvent event);
  void scheduleRefresh(const foundation::Uuid& id);
  static boost::asio::awaitable<void> refresh(std::weak_ptr<AXFocusedWindowDiscoverySource> weak,
                                              AXFocusedWindowQuery query, std::int32_t processID,
                                              foundation::Uuid id);
  void finishRefresh(const foundation::Uuid& id, std::int32_t processID, ReadResult result);
  // Yields to the stream unless its consumer has let it go.
  void deliver(const foundation::Uuid& id, FocusedWindowDiscoveryEvent event);
  void failObservation(const foundation::Uuid& id, Failure failure);
  // Removes the observation's entries and detaches its observer.
  void stopObservation(const foundation::Uuid& id);
  // Removes the observation's entries and cancels its refresh; the stream is left as it is.
  void removeObservation(const foundation::Uuid& id);

  platform::AccessibilityClient& client_;
  const AccessibilityCallLanes lanes_;
  const AXFocusedWindowQuery query_;
  // Main executor only.
  std::map<foundation::Uuid, Registration> registrations_;
  std::map<foundation::Uuid, WeakStream> continuations_;
  // Streams whose first reading has not been made.
  std::set<foundation::Uuid> initializingRegistrations_;
  // A notification came while a read of the stream ran: one more read is owed.
  std::set<foundation::Uuid> pendingRefreshes_;
  std::map<foundation::Uuid, CancellableMainTask> refreshTasks_;
};

}  // namespace wayfern
