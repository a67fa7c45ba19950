#pragma once
// For the activation controller's tests: the real binding store, whose window lookup waits for the test
// once it is told to hold it, so that a test can let other work (the start of shutdown) run meanwhile.
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/companion/bindings/thread_window_binding_storing.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern::companion_activation_testing {

class HeldBindingStore final : public ThreadWindowBindingStoring {
 public:
  template <class T>
  using Awaited = boost::asio::awaitable<ThreadWindowBindingStoreResult<T>>;

  explicit HeldBindingStore(ThreadWindowBindingStoring& store) : store_(store) {}

  void holdWindowLookup() { held_ = std::make_shared<foundation::OneShot<bool>>(); }
  void release() { held_->resume(true); }
  bool lookupWaiting() const { return waiting_; }

  Awaited<std::vector<ThreadWindowBindingSnapshot>> bindingsForThread(ThreadID threadID) override {
    return store_.bindingsForThread(std::move(threadID));
  }
  Awaited<ThreadWindowBindingSnapshot> createBinding(CreateThreadWindowBindingCommand command) override {
    return store_.createBinding(std::move(command));
  }
  Awaited<ThreadWindowBindingSnapshot> reviseBinding(ReviseThreadWindowBindingCommand command) override {
    return store_.reviseBinding(std::move(command));
  }
  Awaited<ThreadWindowBindingSnapshot> retireBinding(RetireThreadWindowBindingCommand command) override {
    return store_.retireBinding(std::move(command));
  }
  Awaited<ThreadWindowBindingTransferResult> transferBinding(TransferThreadWindowBindingCommand command) override {
    return store_.transferBinding(std::move(command));
  }
  Awaited<std::optional<ThreadWindowBindingSnapshot>> reviseWindowInstanceEvidence(
      ThreadWindowInstanceEvidence instance, std::optional<ThreadWindowRecoveryDescriptor> descriptor) override {
    if (held_) {
      waiting_ = true;
      co_await held_->wait();
      waiting_ = false;
    }
    co_return co_await store_.reviseWindowInstanceEvidence(std::move(instance), std::move(descriptor));
  }

 private:
  ThreadWindowBindingStoring& store_;
  std::shared_ptr<foundation::OneShot<bool>> held_;
  bool waiting_ = false;
};

}  // namespace wayfern::companion_activation_testing
