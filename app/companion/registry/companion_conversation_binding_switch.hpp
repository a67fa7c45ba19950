#pragma once
// Moves one companion activation to another conversation thread: first the binding store (a new
// binding, or a transfer from the one the activation holds), then the registry's association. Never
// undoes a step; the result says how far it got, so that a caller whose registry step failed can
// repeat that step alone with what the result carries.
#include <boost/asio/awaitable.hpp>

#include <optional>

#include "app/companion/bindings/thread_window_binding_storing.hpp"
#include "app/companion/model/binding/create_thread_window_binding_command.hpp"
#include "app/companion/model/binding/thread_window_binding_snapshot.hpp"
#include "app/companion/model/binding/thread_window_binding_store_failure.hpp"
#include "app/companion/registry/companion_activation_registry.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct CompanionConversationAssociationPlan {
  ThreadID threadID;                               // the thread the companion changes to
  std::optional<CompanionThreadBinding> expected;  // the binding held now; none while unbound
  CreateThreadWindowBindingCommand replacement;    // the binding to create for the thread
};

struct CompanionConversationBindingSwitchResult {
  // The store holds `binding` and the registry the matching association.
  OBSERVATION_CASE(succeeded, ThreadWindowBindingSnapshot binding;);
  // The store refused or failed the write: nothing changed anywhere.
  OBSERVATION_CASE(persistenceFailed, ThreadWindowBindingStoreFailure failure;);
  // The store keeps `binding`; the registry refused to adopt `replacement`.
  OBSERVATION_CASE(registryFailed, ThreadWindowBindingSnapshot binding; CompanionThreadBinding replacement;
                   CompanionActivationRegistryError failure;);
  OBSERVATION_CASES(CompanionConversationBindingSwitchResult, succeeded, persistenceFailed, registryFailed);
};

class CompanionConversationBindingSwitch {
 public:
  // `target` is the companion's window instance, the window a transfer carries over. The store and the
  // registry are the application's and outlive the switch.
  CompanionConversationBindingSwitch(CompanionActivationID activationID, ThreadWindowInstanceEvidence target,
                                     ThreadWindowBindingStoring& bindingStore,
                                     CompanionActivationRegistry& activationRegistry)
      : activationID_(activationID),
        target_(std::move(target)),
        bindingStore_(&bindingStore),
        activationRegistry_(&activationRegistry) {}

  // Without `expected`: create and associate; with it: transfer (the incumbent's revision is the
  // store's concurrency check) and replace. Resumes on the caller's executor between the two steps.
  boost::asio::awaitable<CompanionConversationBindingSwitchResult> switchBinding(
      CompanionConversationAssociationPlan plan) const;
  // The registry's step alone, for a `replacement` the store already holds: replaces the plan's
  // expected association, or associates where there is none.
  boost::asio::awaitable<CompanionActivationRegistryResult<CompanionActivationClaim>> registryStep(
      const CompanionConversationAssociationPlan& plan, const CompanionThreadBinding& replacement) const;

  const CompanionActivationID& activationID() const { return activationID_; }
  const ThreadWindowInstanceEvidence& target() const { return target_; }
  CompanionActivationRegistry& activationRegistry() const { return *activationRegistry_; }

 private:
  boost::asio::awaitable<ThreadWindowBindingStoreResult<ThreadWindowBindingSnapshot>> storeStep(
      const CompanionConversationAssociationPlan& plan) const;

  CompanionActivationID activationID_;
  ThreadWindowInstanceEvidence target_;
  ThreadWindowBindingStoring* bindingStore_;
  CompanionActivationRegistry* activationRegistry_;
};

}  // namespace wayfern
