#pragma once
// For the activation controller's tests: a conversation host and a host collection standing in for the
// main-thread objects the controller holds (no process boundary lies between them), and a binding store
// that holds the real store's answer until the test lets it through.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/companion/activation/companion_activation_hosts.hpp"
#include "app/companion/bindings/thread_window_binding_storing.hpp"
#include "app/companion/hosts/companion_conversation_hosting.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern::companion_activation_testing {

class FakeConversation final : public CompanionConversationHosting {
 public:
  FakeConversation(CompanionActivationID activationID, std::optional<ThreadID> thread)
      : activationID_(activationID), thread_(std::move(thread)) {}

  const CompanionConversationHostID& hostID() const override { return hostID_; }
  const CompanionActivationID& activationID() const override { return activationID_; }
  std::optional<ThreadID> currentThreadID() const override { return thread_; }
  void retireCurrentItem(const std::string& endReason, std::optional<std::string>) override {
    endReasons.push_back(endReason);
  }
  CompanionConversationNewTaskRequestOutcome requestNewTask() override {
    return CompanionConversationNewTaskRequestOutcome::blocked;
  }

  std::vector<std::string> endReasons;

 private:
  CompanionConversationHostID hostID_{foundation::Uuid::random()};
  CompanionActivationID activationID_;
  std::optional<ThreadID> thread_;
};

class FakeHosts final : public CompanionActivationHosts {
 public:
  std::expected<void, CompanionHostRemovalError> removeHost(CompanionActivationID activationID) override {
    removed.push_back(activationID);
    if (refusal) return std::unexpected(*refusal);
    return {};
  }

  std::optional<CompanionHostRemovalError> refusal;
  std::vector<CompanionActivationID> removed;
};

// The real store, whose window lookup first waits for `release` once `holdWindowLookup` was called.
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
