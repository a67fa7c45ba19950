#pragma once
// For the activation controller's tests: the controller over the real binding store (on the binding file
// under a temporary XDG data home), the real registry, the real host collection and closed-window proof
// store, and real hosts over the coordinator of a CompanionHostHarness (the world: its fakes, its main
// io_context and virtual clock). The registry runs on an io_context of its own, which the test may hold:
// each registry call then waits until the test steps it, so that other work (the start of shutdown, a
// second close) can run at exactly that await.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/companion/activation/companion_activation_controller.hpp"
#include "app/companion/activation/testing/held_binding_store.hpp"
#include "app/companion/activation/testing/scripted_host_composition.hpp"
#include "app/companion/bindings/macos_thread_window_binding_store.hpp"
#include "app/companion/bindings/testing/application_binding_file.hpp"
#include "app/companion/bindings/testing/binding_store_samples.hpp"
#include "app/companion/host/testing/companion_host_harness.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern::companion_activation_testing {

class ActivationFixture {
 public:
  using Page = companion_host_testing::CompanionHostHarness::Page;

  ~ActivationFixture() {
    controller_.reset();
    settle();
  }

  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    auto result = start(std::move(operation));
    if (!runUntilReady(result)) throw std::runtime_error("the controller, the store or the registry never answered");
    return result.get();
  }
  template <typename T>
  std::future<T> start(boost::asio::awaitable<T> operation) {
    auto result = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
    settle();
    return result;
  }
  template <typename T>
  bool runUntilReady(std::future<T>& result) {
    return runUntil([&result] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  }
  // Runs the main context, and the registry's unless it is held, until `condition` holds.
  bool runUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
    while (!condition()) {
      if (runOnce() == 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return true;
  }
  // Runs until nothing is ready to run: every operation under way waits on something the test holds.
  void settle() {
    while (runOnce() != 0) {
    }
  }

  // Registry calls wait from now on; each `stepRegistry` answers the one waiting and lets the main
  // context run until the next call waits.
  void holdRegistry() { registryHeld_ = true; }
  void stepRegistry() {
    registryIo_.restart();
    registryIo_.poll();
    settle();
  }
  void releaseRegistry() {
    registryHeld_ = false;
    settle();
  }

  // A request for the world's window, activation and surface; its conversation host, a real one on a
  // page showing `thread`, made for `conversationActivation` (the request's own unless given).
  CompanionActivationRequest request(std::optional<ThreadID> thread,
                                     std::optional<CompanionActivationID> conversationActivation = std::nullopt,
                                     std::optional<ThreadWindowInstanceEvidence> instance = std::nullopt) {
    world_.page = std::make_shared<Page>(std::move(thread));
    world_.conversation = CompanionConversationWebHost::make(conversationActivation.value_or(activation()), world_.page);
    return {.target = {instance.value_or(targetInstance()), binding_samples::editorDescriptor(), "Editor"},
            .activationID = activation(),
            .surfaceID = world_.context.surfaceID,
            .conversation = world_.conversation};
  }
  // The world's target window as captured in this run.
  ThreadWindowInstanceEvidence targetInstance() const {
    auto instance = binding_samples::windowInstance();
    instance.identity = world_.context.resolvedIdentity;
    return instance;
  }
  const CompanionActivationID& activation() const { return world_.context.activationID; }
  // How the page of the latest request was ended, each ending once.
  std::vector<std::string> endings() const { return world_.endings(); }
  std::optional<CompanionActivationClaim> claim() {
    auto found = await(registry_.claimForWindow(world_.context.resolvedIdentity));
    return found ? *found : std::nullopt;
  }

  ThreadWindowBindingFile bindingFile() const { return ThreadWindowBindingFile(fileURL_); }

  companion_host_testing::CompanionHostHarness world_;
  boost::asio::io_context& io_ = world_.io;
  boost::asio::io_context registryIo_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> registryWork_{registryIo_.get_executor()};
  foundation::testing::TemporaryDirectory dataHome_;
  const std::filesystem::path fileURL_ = testing::applicationBindingFileUnder(dataHome_.path());
  MacOSThreadWindowBindingStore store_{io_.get_executor(), bindingFile()};
  HeldBindingStore heldStore_{store_};
  CompanionActivationRegistry registry_{registryIo_.get_executor()};
  CompanionClosedWindowProofStore proofStore_{io_.get_executor(), world_.clock};
  CompanionHostCollection hosts_;
  ScriptedHostComposition composition_{world_};
  std::shared_ptr<CompanionActivationController> controller_ = CompanionActivationController::make(
      io_.get_executor(), {registry_, hosts_, heldStore_, binding_samples::kScope, composition_, proofStore_});

 private:
  std::size_t runOnce() {
    io_.restart();
    std::size_t ran = io_.poll();
    if (!registryHeld_) {
      registryIo_.restart();
      ran += registryIo_.poll();
    }
    return ran;
  }

  bool registryHeld_ = false;
};

}  // namespace wayfern::companion_activation_testing
