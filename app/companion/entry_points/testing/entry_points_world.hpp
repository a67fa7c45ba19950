#pragma once
// For the entry points' tests: the companion runtime's real services (binding store on a binding file
// under a temporary data home, registry, host collection, closed-window proofs, activation controller)
// on the io_context and virtual clock of the host harness. The controller's composition builds a real
// host for every claim, over a presentation coordinator of its own that observes a target of its own
// (among the presentation tests' fakes), with the conversation host the request carries. The recovery
// descriptor capture and the request factory are scripted: each answers, fails, or (the capture) waits
// until the test releases it; each request's page and switch controller are kept for the test.
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/companion/activation/companion_activation_controller.hpp"
#include "app/companion/bindings/macos_thread_window_binding_store.hpp"
#include "app/companion/bindings/testing/application_binding_file.hpp"
#include "app/companion/desktop/macos_companion_recovery_descriptor_capture.hpp"
#include "app/companion/entry_points/companion_entry_services.hpp"
#include "app/companion/host/testing/companion_host_harness.hpp"
#include "app/companion/hosts/companion_conversation_switching.hpp"
#include "app/companion/model/binding/testing/binding_test_samples.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern::companion_entry_points_testing {

// A conversation's switch controller: answers every new task with `answer`, counting them.
class ScriptedSwitching final : public CompanionConversationSwitching {
 public:
  CompanionConversationNewTaskRequestOutcome requestNewTask() override {
    ++newTasks;
    return answer;
  }
  void detach() override {}

  CompanionConversationNewTaskRequestOutcome answer = CompanionConversationNewTaskRequestOutcome::started;
  int newTasks = 0;
};

class EntryPointsWorld : public companion_host_testing::CompanionHostHarness {
 public:
  // One request the scripted factory made.
  struct Made {
    CompanionActivationTarget target;
    CompanionActivationID activationID;
    std::optional<ThreadID> threadID;
    CompanionInitialTargetActivationPolicy policy;
    std::shared_ptr<ScriptedSwitching> switching;
    std::shared_ptr<Page> page;

    // The reasons the page was ended with, each once per ending.
    std::vector<std::string> endings() const {
      std::vector<std::string> ended;
      for (const std::string& event : page->calls.events) {
        if (event.starts_with("teardown:")) ended.push_back(event.substr(std::string("teardown:").size()));
      }
      return ended;
    }
  };
  // One host the composition built, with the target its coordinator observes.
  struct Composed {
    std::shared_ptr<companion_presentation_testing::CompanionObservedTarget> target;
    std::shared_ptr<CompanionHost> host;
  };

  ~EntryPointsWorld() {
    composed.clear();
    controller.reset();
    poll();
  }

  CompanionEntryServices services() {
    return {
        .registry = borrowed(registry),
        .hosts = borrowed(hosts),
        .bindingStore = borrowed<ThreadWindowBindingStoring>(store),
        .captureScopeID = captureScopeID,
        .activationController = controller,
        .descriptorCapture = borrowed<CompanionRecoveryDescriptorCapturing>(capture),
        .makeRequest = [this](const CompanionActivationTarget& forTarget, const CompanionActivationID& activationID,
                              const std::optional<ThreadID>& threadID, CompanionInitialTargetActivationPolicy policy) {
          return makeRequest(forTarget, activationID, threadID, policy);
        }};
  }

  // Runs the main loop until `done` holds, advancing the virtual clock when nothing is ready to run.
  bool runUntil(const std::function<bool()>& done) {
    for (int turn = 0; turn < 2000 && !done(); ++turn) {
      io.restart();
      if (io.poll() == 0) advance(std::chrono::milliseconds(10));
    }
    return done();
  }
  std::optional<CompanionActivationClaim> claimOn(WindowIdentity window) {
    auto claim = run(registry.claimForWindow(window));
    return claim ? *claim : std::nullopt;
  }
  // The companion's target shows its first snapshot: its panel becomes visible.
  void showPanelOf(std::size_t index) {
    composed.at(index).target->sendFacts();
    poll();
  }

  class ScriptedDescriptorCapture final : public CompanionRecoveryDescriptorCapturing {
   public:
    boost::asio::awaitable<MacOSCompanionRecoveryDescriptorCaptureResult> captureDescriptor(
        WindowIdentity identity) override {
      captured.push_back(identity);
      if (auto held = std::exchange(hold_, nullptr)) {
        holding_ = held;
        co_await held->wait();
      }
      if (failure) co_return std::unexpected(*failure);
      co_return MacOSCompanionRecoveryDescriptorCapture{binding_samples::editorDescriptor(), displayName,
                                                        MacOSCompanionRecoveryEvidence::complete{}};
    }
    // The next capture waits until `release`.
    void holdNext() { hold_ = std::make_shared<foundation::SharedOutcome<bool>>(); }
    void release() {
      if (auto held = std::exchange(holding_, nullptr)) held->resolve(true);
    }
    bool isHolding() const { return holding_ != nullptr; }

    std::optional<MacOSCompanionRecoveryDescriptorProviderFailure> failure;
    std::optional<std::string> displayName = "Editor";
    std::vector<WindowIdentity> captured;

   private:
    std::shared_ptr<foundation::SharedOutcome<bool>> hold_;
    std::shared_ptr<foundation::SharedOutcome<bool>> holding_;
  };

  foundation::testing::TemporaryDirectory dataHome;
  const WindowInstanceCaptureScopeID captureScopeID{foundation::Uuid::random()};
  MacOSThreadWindowBindingStore store{io.get_executor(),
                                      ThreadWindowBindingFile(testing::applicationBindingFileUnder(dataHome.path()))};
  CompanionActivationRegistry registry{io.get_executor()};
  CompanionHostCollection hosts;
  CompanionClosedWindowProofStore proofs{io.get_executor(), clock};
  ScriptedDescriptorCapture capture;
  std::optional<CompanionActivationRequestFactoryFailure> requestFailure;
  // What a new request's switch controller answers.
  CompanionConversationNewTaskRequestOutcome newTaskAnswer = CompanionConversationNewTaskRequestOutcome::started;
  std::vector<Made> made;
  std::vector<Composed> composed;

 private:
  class Composition final : public CompanionHostComposing {
   public:
    explicit Composition(EntryPointsWorld& world) : world_(world) {}
    std::expected<std::shared_ptr<CompanionHost>, CompanionHostCompositionFailure> composeHost(
        CompanionHostCompositionRequest request) override {
      return world_.composeHost(std::move(request));
    }

   private:
    EntryPointsWorld& world_;
  };

  template <class Interface, class Object>
  static std::shared_ptr<Interface> borrowed(Object& object) {
    return std::shared_ptr<Interface>(std::shared_ptr<void>(), &object);
  }
  template <class Object>
  static std::shared_ptr<Object> borrowed(Object& object) {
    return borrowed<Object, Object>(object);
  }

  std::expected<CompanionActivationRequest, CompanionActivationRequestFactoryFailure> makeRequest(
      const CompanionActivationTarget& forTarget, const CompanionActivationID& activationID,
      const std::optional<ThreadID>& threadID, CompanionInitialTargetActivationPolicy policy) {
    if (requestFailure) return std::unexpected(*requestFailure);
    auto switching = std::make_shared<ScriptedSwitching>();
    switching->answer = newTaskAnswer;
    auto itsPage = std::make_shared<Page>(threadID);
    auto itsConversation = CompanionConversationWebHost::make(activationID, itsPage);
    itsConversation->attachSwitchController(switching);
    made.push_back({forTarget, activationID, threadID, policy, switching, itsPage});
    return CompanionActivationRequest{.target = forTarget,
                                      .activationID = activationID,
                                      .surfaceID = SurfaceID::random(),
                                      .conversation = std::move(itsConversation),
                                      .initialTargetActivationPolicy = policy};
  }

  std::expected<std::shared_ptr<CompanionHost>, CompanionHostCompositionFailure> composeHost(
      CompanionHostCompositionRequest request) {
    const CompanionActivationClaim& claim = request.claim;
    auto observed = std::make_shared<companion_presentation_testing::CompanionObservedTarget>(
        io.get_executor(), clock, claim.window, claim.window.processID);
    const CompanionActivationContext itsContext{claim.activationID, claim.surfaceID, claim.window};
    Coordinator::Collaborators itsCollaborators = collaborators();
    itsCollaborators.activationContext = itsContext;
    itsCollaborators.sources.controller = observed->controller;
    itsCollaborators.sources.applicationActivationSource = observed->activation;
    itsCollaborators.surface = std::make_shared<CompanionSurfaceModel>(itsContext.surfaceID);
    itsCollaborators.executionGate =
        std::make_shared<CompanionAttachmentExecutionGate>(CompanionAttachmentExecutionScope{
            itsContext.surfaceID, itsContext.targetContextID(), observed->controller->observationID(), claim.window});
    itsCollaborators.initialTargetActivationPolicy = request.initialTargetActivationPolicy;
    auto host = CompanionHost::make({claim, Coordinator::make(io.get_executor(), clock, std::move(itsCollaborators)),
                                     request.conversation, nullptr, std::nullopt});
    if (!host) return std::unexpected(CompanionHostCompositionFailure::hostConfiguration(host.error()));
    composed.push_back({observed, *host});
    return *host;
  }

  Composition composition_{*this};

 public:
  std::shared_ptr<CompanionActivationController> controller =
      CompanionActivationController::make(io.get_executor(), {.registry = registry,
                                                              .hosts = hosts,
                                                              .bindingStore = store,
                                                              .captureScopeID = captureScopeID,
                                                              .composition = composition_,
                                                              .closedWindowProofStore = proofs});
};

}  // namespace wayfern::companion_entry_points_testing
