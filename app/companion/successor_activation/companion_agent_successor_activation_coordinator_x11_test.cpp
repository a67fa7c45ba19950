// The coordinator on a display of the test's own (Xvfb + openbox + the accessibility bus): the desktop
// target program's windows are the successor and predecessor windows, read through the window server's
// list and records; the binding store writes the binding file under a temporary XDG data home; the
// liveness executor is the real one over the closed-window proofs and the accessibility tree. Only the
// request factory and the activation controller are the test's, behind the coordinator's seam.
#include "app/companion/successor_activation/companion_agent_successor_activation_coordinator.hpp"

#include <gtest/gtest.h>

#include <boost/asio/thread_pool.hpp>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/companion/bindings/macos_thread_window_binding_store.hpp"
#include "app/companion/bindings/testing/application_binding_file.hpp"
#include "app/companion/closed_window_proofs/companion_closed_window_proof_store.hpp"
#include "app/companion/desktop/desktop_companion_running_applications.hpp"
#include "app/computer_use/input/windows/exact_window_record.hpp"
#include "app/companion/target_window/testing/target_window_desktop.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"

namespace wayfern {

// A failed expectation shows what came back: the window, or the failure's case and, for a liveness
// failure, which window it was about.
void PrintTo(const WindowIdentity& window, std::ostream* out) {
  *out << "{window " << window.windowID << ", process " << window.processID << "}";
}

void PrintTo(const CompanionAgentSuccessorActivationOutcome& outcome, std::ostream* out) {
  if (outcome) return PrintTo(*outcome, out);
  *out << "failure " << outcome.error().code();
  if (const auto* liveness = std::get_if<ComputerTargetWindowLivenessFailure>(&outcome.error().payload())) {
    *out << " (" << liveness->code() << " of ";
    PrintTo(liveness->identity, out);
    *out << ", actual process " << liveness->actualProcessID << ", count " << liveness->count << ")";
  }
}

void PrintTo(const std::unexpected<CompanionAgentSuccessorActivationError>& failure, std::ostream* out) {
  PrintTo(CompanionAgentSuccessorActivationOutcome(failure), out);
}

namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using Error = CompanionAgentSuccessorActivationError;
using ErrorCase = CompanionAgentSuccessorActivationError::Case;
using LivenessCase = ComputerTargetWindowLivenessFailure::Case;

ThreadID thread(std::string_view text) { return *ThreadID::initValidatingAppServerValue(text); }

// Counts the captures it passes on to the real capture.
class CountedDescriptorCapture final : public CompanionRecoveryDescriptorCapturing {
 public:
  explicit CountedDescriptorCapture(CompanionRecoveryDescriptorCapturing& capture) : capture_(capture) {}
  boost::asio::awaitable<MacOSCompanionRecoveryDescriptorCaptureResult> captureDescriptor(WindowIdentity identity) override {
    ++captures;
    co_return co_await capture_.captureDescriptor(identity);
  }
  int captures = 0;

 private:
  CompanionRecoveryDescriptorCapturing& capture_;
};

// The request factory and the activation controller as the test sets them: the request it builds and
// the activation it runs are recorded, and either can fail.
class ScriptedCompanionOpening final : public CompanionSuccessorCompanionOpening {
 public:
  std::expected<CompanionActivationRequest, CompanionActivationRequestFactoryFailure> makeRequest(
      CompanionActivationTarget target, CompanionActivationID activationID, ThreadID threadID,
      CompanionInitialTargetActivationPolicy policy) override {
    madeFor.push_back({target, activationID, threadID, policy});
    if (factoryFailure) return std::unexpected(*factoryFailure);
    return CompanionActivationRequest{.target = std::move(target),
                                      .activationID = activationID,
                                      .surfaceID = SurfaceID{foundation::Uuid::random()},
                                      .conversation = nullptr,
                                      .headerModel = nullptr,
                                      .conversationSwitchController = nullptr,
                                      .updates = nullptr,
                                      .settingsPresentation = nullptr,
                                      .initialTargetActivationPolicy = policy};
  }
  boost::asio::awaitable<std::expected<CompanionActivationClaim, CompanionActivationControllerFailure>> activate(
      CompanionActivationRequest request) override {
    activated.push_back(request);
    if (beforeActivationFails) co_await beforeActivationFails(request);
    if (activationFailure) co_return std::unexpected(*activationFailure);
    co_return CompanionActivationClaim{CompanionThreadAssociation::unbound{}, request.activationID,
                                       request.target.windowInstance.identity, request.surfaceID,
                                       CompanionActivationClaimLifecycle::active{}};
  }

  struct Made {
    CompanionActivationTarget target;
    CompanionActivationID activationID;
    ThreadID threadID;
    CompanionInitialTargetActivationPolicy policy;
  };
  std::vector<Made> madeFor;
  std::vector<CompanionActivationRequest> activated;
  std::optional<CompanionActivationRequestFactoryFailure> factoryFailure;
  std::optional<CompanionActivationControllerFailure> activationFailure;
  // Runs before a failing activation reports its failure: other work meanwhile.
  std::function<boost::asio::awaitable<void>(const CompanionActivationRequest&)> beforeActivationFails;
};

class CompanionAgentSuccessorActivationX11Test : public target_window_testing::TargetWindowDesktopTest {
 protected:
  void SetUp() override {
    TargetWindowDesktopTest::SetUp();
    if (HasFatalFailure()) return;
    applications_.emplace(*desktop_);
    realCapture_.emplace(*client_, *applications_, *pool_);
    capture_.emplace(*realCapture_);
    presence_.emplace(AXWindowElementLocator(*client_), *pool_);
    liveness_ = std::make_shared<MacOSComputerTargetWindowLivenessExecutor>(io_.get_executor(), clock_, proofs_, *presence_);
    coordinator_.emplace(CompanionAgentSuccessorActivationServices{
        registry_, store_, kScope, *desktop_, *desktop_, *capture_, opening_});
  }
  template <class T>
  T await(boost::asio::awaitable<T> operation) {
    return run(std::move(operation));
  }

  // The target program answers once its toolkit maps the window, which can be before the window
  // manager has it on screen: the coordinator only takes a window the window server lists on screen
  // at the normal layer, so this waits for that.
  WindowIdentity openWindow(const std::string& name) {
    const auto window = target_->openWindow(name, name);
    EXPECT_TRUE(window) << window.error();
    const bool onScreen = runUntil([&] {
      const auto record = readExactWindowRecord(*desktop_, window.value_or(0));
      return record && record->isOnScreen && record->layer == 0;
    });
    EXPECT_TRUE(onScreen) << name << " never came on screen at the normal layer";
    return {window.value_or(0), static_cast<std::int32_t>(target_->processID())};
  }
  // Gone from the window server's records, and proven closed as the activation controller proves it.
  void closeWindow(const std::string& name, WindowIdentity window) {
    ASSERT_TRUE(target_->expectOk("close " + name));
    ASSERT_TRUE(runUntil([&] {
      const auto record = readExactWindowRecord(*desktop_, window.windowID);
      return !record && record.error() == MacOSComputerExactWindowRecordFailure::windowUnavailable;
    }));
    ASSERT_TRUE(await(proofs_.recordClosedWindowProof(window)));
  }
  std::string targetBundle() {
    const auto application = applications_->runningApplication(static_cast<std::int32_t>(target_->processID()));
    return application.value_or(CompanionRunningApplication{}).bundleIdentifier.value_or("");
  }
  // An active binding of `threadID` to `windows` of this run, updated `secondsAgo` before now.
  ThreadWindowBindingSnapshot bind(const ThreadID& threadID, const std::vector<WindowIdentity>& windows, int secondsAgo,
                                   std::optional<std::string> bundle = std::nullopt) {
    const auto at = ThreadWindowBindingTime{ThreadWindowBindingTime::now().value - std::chrono::seconds(secondsAgo)};
    std::vector<ThreadWindowBindingEvidence> evidence{ThreadWindowBindingEvidence::userConfirmed()};
    for (const auto window : windows) {
      evidence.push_back(
          ThreadWindowBindingEvidence::currentWindowInstance({window, WindowObservationID::random(), kScope, at}));
    }
    CreateThreadWindowBindingCommand command{.id = ThreadWindowBindingID::fresh(),
                                             .threadID = threadID,
                                             .relation = ThreadWindowBindingRelation::origin(),
                                             .creationSource = ThreadWindowBindingCreationSource::userConfirmed(),
                                             .recoveryDescriptor = *ThreadWindowRecoveryDescriptor::make(bundle.value_or(targetBundle())),
                                             .evidence = std::move(evidence),
                                             .committedAt = at};
    auto created = await(store_.createBinding(std::move(command)));
    EXPECT_TRUE(created) << (created ? "" : created.error().describe());
    return created.value();
  }
  std::vector<ThreadWindowBindingSnapshot> bindingsOf(const ThreadID& threadID) {
    return await(store_.bindingsForThread(threadID)).value();
  }
  CompanionAgentSuccessorActivationOutcome activate(std::uint32_t windowID, const ThreadID& threadID = kThread) {
    return await(coordinator_->activateSuccessor({threadID, windowID, kCall}, liveness_));
  }
  // A claim committed active on `window`, with the association given.
  void holdWithCompanion(WindowIdentity window, CompanionThreadAssociation association) {
    const CompanionActivationID activation{foundation::Uuid::random()};
    ASSERT_TRUE(await(registry_.reserve({association, activation, window, SurfaceID{foundation::Uuid::random()}})));
    ASSERT_TRUE(await(registry_.commitActive(activation)));
  }

  static inline const WindowInstanceCaptureScopeID kScope = WindowInstanceCaptureScopeID::fresh();
  static inline const ThreadID kThread = thread("thr_successor");
  static inline const AgentDynamicToolCallID kCall = *AgentDynamicToolCallID::make("call_successor_1");

  foundation::SystemClock clock_;
  foundation::testing::TemporaryDirectory dataHome_;
  // On a thread of its own, as the store's file work blocks.
  boost::asio::thread_pool storeThread_{1};
  MacOSThreadWindowBindingStore store_{storeThread_.get_executor(),
                                       ThreadWindowBindingFile(testing::applicationBindingFileUnder(dataHome_.path()))};
  CompanionActivationRegistry registry_{io_.get_executor()};
  CompanionClosedWindowProofStore proofs_{io_.get_executor(), clock_};
  std::optional<DesktopCompanionRunningApplications> applications_;
  std::optional<MacOSCompanionRecoveryDescriptorCapturer> realCapture_;
  std::optional<CountedDescriptorCapture> capture_;
  std::optional<MacOSComputerTargetWindowAccessibilityPresenceReader> presence_;
  std::shared_ptr<MacOSComputerTargetWindowLivenessExecutor> liveness_;
  ScriptedCompanionOpening opening_;
  std::optional<CompanionAgentSuccessorActivationCoordinator> coordinator_;
};

TEST_F(CompanionAgentSuccessorActivationX11Test, TheSuccessorBindingNamesTheClosedPredecessorAndTheCompanionOpensOnIt) {
  const auto predecessor = openWindow("first");
  const auto successor = openWindow("second");
  const auto predecessorBinding = bind(kThread, {predecessor}, 5);
  closeWindow("first", predecessor);

  ASSERT_EQ(activate(successor.windowID), successor);

  const auto bindings = bindingsOf(kThread);
  ASSERT_EQ(bindings.size(), 2u);
  EXPECT_EQ(bindings[0], predecessorBinding) << "the predecessor binding changed";
  const auto& created = bindings[1];
  EXPECT_EQ(created.lifecycle, ThreadWindowBindingLifecycle::active);
  EXPECT_EQ(created.relation, ThreadWindowBindingRelation::successor(predecessorBinding.id));
  EXPECT_EQ(created.creationSource, ThreadWindowBindingCreationSource::agentConfirmedSuccessor(kCall));
  ASSERT_EQ(opening_.madeFor.size(), 1u);
  const auto& made = opening_.madeFor[0];
  EXPECT_EQ(made.threadID, kThread);
  EXPECT_EQ(made.policy, CompanionInitialTargetActivationPolicy::preserveCurrentActivity);
  EXPECT_EQ(made.target.windowInstance.identity, successor);
  EXPECT_EQ(made.target.windowInstance.captureScopeID, kScope);
  EXPECT_EQ(made.target.recoveryDescriptor.bundleIdentifier(), targetBundle());
  EXPECT_EQ(created.recoveryDescriptor, made.target.recoveryDescriptor);
  EXPECT_EQ(created.evidence,
            (std::vector{ThreadWindowBindingEvidence::currentWindowInstance(made.target.windowInstance),
                         ThreadWindowBindingEvidence::agentConfirmedSuccessor({kCall, predecessor, made.target.windowInstance})}));
  ASSERT_EQ(opening_.activated.size(), 1u);
  EXPECT_EQ(opening_.activated[0].activationID, made.activationID);
}

// A closing window is withdrawn before it is destroyed, and a busy client can hold it there for seconds:
// once the closure is proven, the withdrawn window is the predecessor.
TEST_F(CompanionAgentSuccessorActivationX11Test, AWithdrawnPredecessorProvenClosedIsThePredecessor) {
  const auto predecessor = openWindow("first");
  const auto successor = openWindow("second");
  const auto predecessorBinding = bind(kThread, {predecessor}, 5);
  ASSERT_TRUE(target_->expectOk("hide first"));
  ASSERT_TRUE(runUntil([&] {
    const auto record = readExactWindowRecord(*desktop_, predecessor.windowID);
    return record && !record->isOnScreen;
  }));
  ASSERT_TRUE(await(proofs_.recordClosedWindowProof(predecessor)));

  ASSERT_EQ(activate(successor.windowID), successor);
  EXPECT_EQ(bindingsOf(kThread).back().relation, ThreadWindowBindingRelation::successor(predecessorBinding.id));
}

// What is refused before anything is written: no binding is made and no companion asked for.
TEST_F(CompanionAgentSuccessorActivationX11Test, RefusalsBeforeTheBindingLeaveTheStoreAsItWas) {
  const auto predecessor = openWindow("first");
  const auto successor = openWindow("second");
  const auto present = openWindow("third");
  const auto hidden = openWindow("hidden");
  ASSERT_TRUE(target_->expectOk("minimize hidden"));
  ASSERT_TRUE(runUntil([&] {
    const auto record = readExactWindowRecord(*desktop_, hidden.windowID);
    return record && !record->isOnScreen;
  }));
  // A utility window (a palette) sits above the normal layer.
  const auto palette = openWindow("palette");
  auto xprop = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/xprop"),
                                             {"-id", std::to_string(palette.windowID), "-f", "_NET_WM_WINDOW_TYPE",
                                              "32a", "-set", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY"},
                                             session_->clientEnvironment());
  ASSERT_TRUE(xprop) << xprop.error().describe();
  ASSERT_EQ(xprop->waitForExit(kWaitLimit).value_or(std::nullopt),
            (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));
  ASSERT_TRUE(runUntil([&] {
    const auto record = readExactWindowRecord(*desktop_, palette.windowID);
    return record && record->layer != 0;
  }));
  const auto other = thread("thr_other");
  const auto minimisedOnly = thread("thr_minimised");
  bind(kThread, {predecessor}, 5);
  bind(minimisedOnly, {hidden}, 5);
  const auto otherBinding = bind(other, {present}, 5);

  struct Case {
    const char* name;
    std::uint32_t windowID;
    ThreadID threadID;
    Error failure;
  };
  const std::vector<Case> cases = {
      {"no such window", 4294967295u, kThread, Error::successorWindowUnavailable(4294967295u)},
      {"minimised, so off screen", hidden.windowID, kThread, Error::successorWindowUnavailable(hidden.windowID)},
      {"above the normal layer", palette.windowID, kThread, Error::successorWindowUnavailable(palette.windowID)},
      {"a thread without bindings", successor.windowID, thread("thr_unbound"), Error::predecessorBindingMissing()},
      {"the predecessor window still open", successor.windowID, kThread, Error::predecessorWindowStillExists()},
      {"the predecessor window minimised", successor.windowID, minimisedOnly, Error::predecessorWindowStillExists()},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(activate(each.windowID, each.threadID), std::unexpected(each.failure)) << each.name;
  }
  // Bound to another thread by a stored binding, with the predecessor closed.
  closeWindow("first", predecessor);
  EXPECT_EQ(activate(present.windowID), std::unexpected(Error::destinationBoundToOtherThread()));
  EXPECT_EQ(bindingsOf(kThread).size(), 1u);
  EXPECT_EQ(bindingsOf(other).at(0).id, otherBinding.id);
  EXPECT_TRUE(opening_.madeFor.empty());
}

TEST_F(CompanionAgentSuccessorActivationX11Test, ACompanionOnTheSuccessorDecidesAtOnce) {
  const auto same = openWindow("same");
  const auto unbound = openWindow("unbound");
  const auto parked = openWindow("parked");
  const auto bound = CompanionThreadBinding{{ThreadWindowBindingID::fresh()}, ThreadWindowBindingRevision{0}, kThread};
  holdWithCompanion(same, CompanionThreadAssociation::bound{bound});
  holdWithCompanion(unbound, CompanionThreadAssociation::unbound{});
  const CompanionActivationID terminating{foundation::Uuid::random()};
  ASSERT_TRUE(await(registry_.reserve({CompanionThreadAssociation::unbound{}, terminating, parked, SurfaceID{foundation::Uuid::random()}})));

  EXPECT_EQ(activate(same.windowID), same);
  EXPECT_EQ(activate(unbound.windowID), std::unexpected(Error::destinationBoundToOtherThread()));
  EXPECT_EQ(Error::destinationBoundToOtherThread().code(), "destinationBoundToOtherThread");
  EXPECT_EQ(activate(parked.windowID),
            std::unexpected(Error::existingActivationNotActive(CompanionActivationClaimLifecycle::reserved{})));
  EXPECT_EQ(capture_->captures, 0) << "a descriptor was captured";
  EXPECT_FALSE(std::filesystem::exists(store_.fileURL())) << "the binding store was touched";
  EXPECT_TRUE(opening_.madeFor.empty());
}

TEST_F(CompanionAgentSuccessorActivationX11Test, ABindingNamingOnlyTheSuccessorIsNoPredecessor) {
  const auto successor = openWindow("second");
  bind(kThread, {successor}, 5);
  bind(kThread, {WindowIdentity{4100, 77}}, 5, "org.example.Other");
  EXPECT_EQ(activate(successor.windowID), std::unexpected(Error::predecessorBindingMissing()));
}

TEST_F(CompanionAgentSuccessorActivationX11Test, CandidatesAreExaminedNewestFirstAndTheFirstFailureCounts) {
  const auto closed = openWindow("closed");
  const auto open = openWindow("open");
  const auto successor = openWindow("second");
  const auto older = bind(kThread, {closed}, 20);
  bind(kThread, {open}, 10);
  closeWindow("closed", closed);

  // The newer one's window is still there: the older, closed one is the predecessor.
  ASSERT_EQ(activate(successor.windowID), successor);
  EXPECT_EQ(bindingsOf(kThread).back().relation, ThreadWindowBindingRelation::successor(older.id));

  // The newer one's window number now belongs to another process, the older one's window is open.
  const auto elsewhere = openWindow("elsewhere");
  const auto stillOpen = openWindow("still-open");
  const auto again = openWindow("again");
  const auto thread2 = thread("thr_second");
  bind(thread2, {stillOpen}, 20);
  bind(thread2, {WindowIdentity{elsewhere.windowID, elsewhere.processID + 1}}, 10);
  const ComputerTargetWindowLivenessFailure mismatch{.kind = LivenessCase::identityMismatch,
                                                     .identity = {elsewhere.windowID, elsewhere.processID + 1},
                                                     .actualProcessID = elsewhere.processID};
  EXPECT_EQ(activate(again.windowID, thread2), std::unexpected(Error::predecessorLiveness(mismatch)));
}

TEST_F(CompanionAgentSuccessorActivationX11Test, AFailureAfterTheBindingRetiresItAgain) {
  const auto predecessor = openWindow("first");
  const auto successor = openWindow("second");
  const auto predecessorBinding = bind(kThread, {predecessor}, 5);
  closeWindow("first", predecessor);
  const auto factoryFailure =
      CompanionActivationRequestFactoryFailure::historyScope(ConversationHistoryApplicationIdentifierFailure::invalidCharacter);
  opening_.factoryFailure = factoryFailure;

  const auto failed = activate(successor.windowID);
  EXPECT_EQ(failed, std::unexpected(Error::requestFactory(factoryFailure)));
  const auto bindings = bindingsOf(kThread);
  ASSERT_EQ(bindings.size(), 2u);
  EXPECT_EQ(bindings[0], predecessorBinding);
  EXPECT_EQ(bindings[1].lifecycle, ThreadWindowBindingLifecycle::retired);
  EXPECT_EQ(bindings[1].revision, ThreadWindowBindingRevision{1});
  EXPECT_GE(bindings[1].updatedAt, bindings[1].createdAt);
  EXPECT_TRUE(opening_.activated.empty());
}

TEST_F(CompanionAgentSuccessorActivationX11Test, AFailedRetireReportsBothCauses) {
  const auto predecessor = openWindow("first");
  const auto successor = openWindow("second");
  bind(kThread, {predecessor}, 5);
  closeWindow("first", predecessor);
  const auto activationFailure =
      CompanionActivationControllerFailure::registry(CompanionActivationRegistryError::claimMissing(CompanionActivationID{}));
  opening_.activationFailure = activationFailure;
  // Meanwhile the successor binding is revised to another instance of its window.
  opening_.beforeActivationFails = [this](const CompanionActivationRequest& request) -> boost::asio::awaitable<void> {
    auto instance = request.target.windowInstance;
    instance.observationID = WindowObservationID::random();
    instance.capturedAt = ThreadWindowBindingTime::now();
    EXPECT_TRUE(co_await store_.reviseWindowInstanceEvidence(instance, std::nullopt));
  };

  const auto failed = activate(successor.windowID);
  const auto created = bindingsOf(kThread).back();
  EXPECT_EQ(created.lifecycle, ThreadWindowBindingLifecycle::active);
  EXPECT_EQ(failed, std::unexpected(Error::successorBindingRollback(
                        CompanionAgentSuccessorPostBindingFailure::activation(activationFailure),
                        ThreadWindowBindingStoreFailure::RevisionMismatch{created.id, ThreadWindowBindingRevision{0},
                                                                          ThreadWindowBindingRevision{1}})));
}

TEST_F(CompanionAgentSuccessorActivationX11Test, AWindowAlreadyBoundToTheThreadIsNotRetiredWhenActivationFails) {
  const auto predecessor = openWindow("first");
  const auto successor = openWindow("second");
  bind(kThread, {predecessor}, 10);
  const auto successorBinding = bind(kThread, {successor}, 5);
  closeWindow("first", predecessor);
  const auto activationFailure =
      CompanionActivationControllerFailure::registry(CompanionActivationRegistryError::claimMissing(CompanionActivationID{}));
  opening_.activationFailure = activationFailure;

  EXPECT_EQ(activate(successor.windowID), std::unexpected(Error::activation(activationFailure)));
  const auto bindings = bindingsOf(kThread);
  ASSERT_EQ(bindings.size(), 2u) << "a successor binding was made for a window the thread holds";
  EXPECT_EQ(bindings[1].id, successorBinding.id);
  EXPECT_EQ(bindings[1].lifecycle, ThreadWindowBindingLifecycle::active);
  EXPECT_EQ(bindings[1].revision, ThreadWindowBindingRevision{1}) << "revised to the new instance, and not retired";
}

}  // namespace
}  // namespace wayfern
