#pragma once
// CompanionAgentSuccessorActivationCoordinator: follows a thread's companion to the window that replaced
// its closed one, at the agent's word. It finds the window the agent named, proves that the thread's
// earlier window of that application has closed, records the new window as that window's successor in
// the binding store and opens a companion on it for the same thread; if opening fails it retires the
// successor binding again. The earlier binding is never changed and no companion is closed.
// Main thread only; it keeps nothing between calls, and other main-thread work (other activations among
// it) may run at each await, which the registry's claims and the store's revisions guard against.
#include "app/companion/bindings/thread_window_binding_storing.hpp"
#include "app/companion/desktop/macos_companion_recovery_descriptor_capture.hpp"
#include "app/companion/model/binding/window_instance_capture_scope_id.hpp"
#include "app/companion/registry/companion_activation_registry.hpp"
#include "app/companion/successor_activation/companion_agent_successor_activating.hpp"
#include "app/companion/successor_activation/companion_successor_companion_opening.hpp"
#include "platform/desktop/window_inventory_queries.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

// What the coordinator works with; all of it outlives the coordinator.
struct CompanionAgentSuccessorActivationServices {
  CompanionActivationRegistry& registry;
  ThreadWindowBindingStoring& bindingStore;
  WindowInstanceCaptureScopeID captureScopeID;       // this run's
  platform::WindowInventoryQueries& windowInventory;  // the whole window list, to find the successor
  platform::WindowListQueries& windowRecords;         // one window's record, to see a predecessor gone
  CompanionRecoveryDescriptorCapturing& descriptorCapture;
  CompanionSuccessorCompanionOpening& companionOpening;
};

class CompanionAgentSuccessorActivationCoordinator final : public CompanionAgentSuccessorActivating {
 public:
  explicit CompanionAgentSuccessorActivationCoordinator(CompanionAgentSuccessorActivationServices services)
      : services_(services) {}

  // The successor window's identity; it never throws.
  boost::asio::awaitable<CompanionAgentSuccessorActivationOutcome> activateSuccessor(
      CompanionAgentSuccessorActivationRequest request,
      std::shared_ptr<ComputerTargetWindowLivenessExecuting> liveness) override;

 private:
  // The one window the agent named: on screen, on the normal layer.
  std::expected<WindowIdentity, CompanionAgentSuccessorActivationError> successorWindow(std::uint32_t windowID);
  // Whether a companion already holds the window: done when it shows the thread, refused otherwise.
  boost::asio::awaitable<std::expected<bool, CompanionAgentSuccessorActivationError>> companionAlreadyThere(
      WindowIdentity window, const ThreadID& threadID);
  boost::asio::awaitable<std::expected<CompanionActivationTarget, CompanionAgentSuccessorActivationError>> target(
      WindowIdentity window);
  // The successor binding made (none when the window is already bound to the thread), or why not.
  boost::asio::awaitable<std::expected<std::optional<ThreadWindowBindingSnapshot>, CompanionAgentSuccessorActivationError>>
  bindSuccessor(const CompanionAgentSuccessorActivationRequest& request, const CompanionActivationTarget& target,
                const ThreadWindowBindingSnapshot& predecessor, WindowIdentity predecessorWindow);
  // Retires the successor binding, if one was made, and reports `primary`.
  boost::asio::awaitable<CompanionAgentSuccessorActivationError> rollBack(
      CompanionAgentSuccessorPostBindingFailure primary, const std::optional<ThreadWindowBindingSnapshot>& created);

  CompanionAgentSuccessorActivationServices services_;
};

}  // namespace wayfern
