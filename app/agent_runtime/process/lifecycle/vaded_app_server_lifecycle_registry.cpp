#include "app/agent_runtime/process/lifecycle/vaded_app_server_lifecycle_registry.hpp"

#include <utility>

#include <boost/asio/post.hpp>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

std::shared_ptr<VadedAppServerLifecycleRegistry> VadedAppServerLifecycleRegistry::create(Strand strand) {
  return std::shared_ptr<VadedAppServerLifecycleRegistry>(new VadedAppServerLifecycleRegistry(std::move(strand)));
}

VadedAppServerLifecycleRegistry::VadedAppServerLifecycleRegistry(Strand strand) : strand_(std::move(strand)) {}

VadedAppServerLifecycleRegistry::~VadedAppServerLifecycleRegistry() {
  for (auto& [id, observer] : observers_) endStream(observer.continuation);
}

void VadedAppServerLifecycleRegistry::endStream(const VadedAppServerLifecycleContinuation& continuation) {
  // The observer is already forgotten, so its termination handler has nothing left to do; and a
  // consumer that nobody yields to any more would otherwise wait for ever.
  continuation.onTermination(nullptr);
  continuation.finish();
}

void VadedAppServerLifecycleRegistry::addLifecycleObserver(VadedAppServerLifecycleContinuation continuation,
                                                           const foundation::Uuid& observerID) {
  requireStrand();
  const std::uint64_t registration = ++lastRegistration_;
  // Installed before the entry exists, so a stream that has already ended posts its removal,
  // which then finds this registration.
  continuation.onTermination([registry = weak_from_this(), strand = strand_, observerID, registration] {
    boost::asio::post(strand, [registry, observerID, registration] {
      if (auto self = registry.lock()) self->removeEndedObserver(observerID, registration);
    });
  });
  auto [entry, inserted] = observers_.try_emplace(observerID, Observer{continuation, registration});
  if (!inserted) {
    Observer replaced = std::exchange(entry->second, Observer{continuation, registration});
    if (replaced.continuation != continuation) endStream(replaced.continuation);
  }
  continuation.yield(state_);
}

void VadedAppServerLifecycleRegistry::publishLifecycleState(VadedAppServerLifecycleState state) {
  requireStrand();
  state_ = std::move(state);
  for (const auto& [id, observer] : observers_) observer.continuation.yield(state_);
}

void VadedAppServerLifecycleRegistry::removeLifecycleObserver(const foundation::Uuid& observerID) {
  requireStrand();
  const auto entry = observers_.find(observerID);
  if (entry == observers_.end()) return;
  endStream(entry->second.continuation);
  observers_.erase(entry);
}

const VadedAppServerLifecycleState& VadedAppServerLifecycleRegistry::state() const {
  requireStrand();
  return state_;
}

std::size_t VadedAppServerLifecycleRegistry::observerCount() const {
  requireStrand();
  return observers_.size();
}

void VadedAppServerLifecycleRegistry::removeEndedObserver(const foundation::Uuid& observerID,
                                                          std::uint64_t registration) {
  const auto entry = observers_.find(observerID);
  if (entry != observers_.end() && entry->second.registration == registration) observers_.erase(entry);
}

void VadedAppServerLifecycleRegistry::requireStrand() const {
  if (strand_.running_in_this_thread()) return;
  foundation::contractViolation("VadedAppServerLifecycleRegistry used outside the process object's strand");
}

}  // namespace wayfern
