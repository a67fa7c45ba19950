#pragma once
// The app-server process object's current lifecycle state and its observers. A new observer
// receives the current state at once and then every later state; a state change and its delivery
// to all observers are one step on the process object's serial context, so no registration falls
// between them. An observer whose stream ends is forgotten by a later task that holds the registry
// only weakly, so it may still be offered (and drop) a state in between.
//
// Every operation runs on the process object's strand and never suspends; calling one elsewhere is
// a programming error that aborts. Destroy the registry before its io_context.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/strand.hpp>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_lifecycle_state.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_lifecycle_stream.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class VadedAppServerLifecycleRegistry : public std::enable_shared_from_this<VadedAppServerLifecycleRegistry> {
 public:
  using Strand = boost::asio::strand<boost::asio::any_io_executor>;

  // Starts in `stopped`.
  static std::shared_ptr<VadedAppServerLifecycleRegistry> create(Strand strand);
  VadedAppServerLifecycleRegistry(const VadedAppServerLifecycleRegistry&) = delete;
  VadedAppServerLifecycleRegistry& operator=(const VadedAppServerLifecycleRegistry&) = delete;
  // Finishes the observers' streams, so no consumer waits for a state that can no longer come.
  ~VadedAppServerLifecycleRegistry();

  // Stores the continuation under `observerID` and yields the current state into it. An observer
  // already registered under that id is replaced and its stream finished.
  void addLifecycleObserver(VadedAppServerLifecycleContinuation continuation, const foundation::Uuid& observerID);
  // Makes `state` current and yields it to every observer; what each yield did is not looked at.
  void publishLifecycleState(VadedAppServerLifecycleState state);
  // Forgets the observer and ends its stream; an unknown id changes nothing.
  void removeLifecycleObserver(const foundation::Uuid& observerID);

  const VadedAppServerLifecycleState& state() const;
  std::size_t observerCount() const;

 private:
  struct Observer {
    VadedAppServerLifecycleContinuation continuation;
    std::uint64_t registration = 0;  // tells a replaced observer's late removal from the current one
  };

  explicit VadedAppServerLifecycleRegistry(Strand strand);
  static void endStream(const VadedAppServerLifecycleContinuation& continuation);
  void requireStrand() const;
  void removeEndedObserver(const foundation::Uuid& observerID, std::uint64_t registration);

  Strand strand_;
  VadedAppServerLifecycleState state_ = VadedAppServerLifecycleState::stopped();
  std::map<foundation::Uuid, Observer> observers_;
  std::uint64_t lastRegistration_ = 0;
};

}  // namespace wayfern
