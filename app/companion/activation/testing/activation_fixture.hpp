#pragma once
// For the activation controller's tests: the controller over the real binding store (on the binding file
// under a temporary XDG data home) and the real registry, all on one io_context the test drives.
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/companion/activation/companion_activation_controller.hpp"
#include "app/companion/activation/testing/activation_test_fakes.hpp"
#include "app/companion/bindings/macos_thread_window_binding_store.hpp"
#include "app/companion/bindings/testing/application_binding_file.hpp"
#include "app/companion/bindings/testing/binding_store_samples.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern::companion_activation_testing {

class ActivationFixture {
 public:
  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    auto result = start(std::move(operation));
    if (!runUntilReady(result)) throw std::runtime_error("the controller, the store or the registry never answered");
    return result.get();
  }
  template <typename T>
  std::future<T> start(boost::asio::awaitable<T> operation) {
    return foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
  }
  template <typename T>
  bool runUntilReady(std::future<T>& result) {
    return foundation::testing::runIoContextUntil(
        io_, [&result] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(10));
  }

  // A request for the sample window, its conversation created for `conversationActivation` (the
  // request's own activation unless given) showing `thread`.
  CompanionActivationRequest request(std::optional<ThreadID> thread,
                                     std::optional<CompanionActivationID> conversationActivation = std::nullopt,
                                     ThreadWindowInstanceEvidence instance = binding_samples::windowInstance()) {
    conversation = std::make_shared<FakeConversation>(conversationActivation.value_or(kActivation), std::move(thread));
    return {{std::move(instance), binding_samples::editorDescriptor(), "Editor"}, kActivation, kSurface, conversation};
  }

  ThreadWindowBindingFile bindingFile() const { return ThreadWindowBindingFile(fileURL_); }

  static inline const CompanionActivationID kActivation{binding_samples::uuid("AC000000-0000-4000-8000-000000000001")};
  static inline const SurfaceID kSurface{binding_samples::uuid("5F000000-0000-4000-8000-000000000001")};

  foundation::testing::TemporaryDirectory dataHome_;
  const std::filesystem::path fileURL_ = testing::applicationBindingFileUnder(dataHome_.path());
  boost::asio::io_context io_;
  MacOSThreadWindowBindingStore store_{io_.get_executor(), bindingFile()};
  HeldBindingStore heldStore_{store_};
  CompanionActivationRegistry registry_{io_.get_executor()};
  FakeHosts hosts_;
  CompanionActivationController controller_{registry_, hosts_, heldStore_, binding_samples::kScope};
  std::shared_ptr<FakeConversation> conversation;
};

}  // namespace wayfern::companion_activation_testing
