// A companion conversation's first message end to end: the coordinator on the real bus, whose child is
// the stand-in runtime, writing through the real binding store (its file under a temporary XDG data
// home) and the real activation registry.
#include "app/companion/registry/companion_first_message_coordinator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/companion/bindings/macos_thread_window_binding_store.hpp"
#include "app/companion/bindings/testing/binding_store_samples.hpp"
#include "app/companion/bindings/testing/application_binding_file.hpp"
#include "app/conversation/first_message/coordinator/conversation_first_message_coordinator.hpp"
#include "app/conversation/first_message/testing/recording_lease_release.hpp"

namespace wayfern::companion_first_message_tests {
namespace {

using namespace std::chrono_literals;
using namespace binding_samples;
using CoordinatorCase = ConversationFirstMessageCoordinatorFailure::Case;
using Receipt = ConversationFirstMessageCoordinator::Result<ConversationFirstMessageReceipt>;

const CompanionActivationID kActivation{uuid("AC000000-0000-4000-8000-0000000000F1")};
const SurfaceID kSurface{uuid("5F000000-0000-4000-8000-0000000000F1")};

class CompanionFirstMessageTest : public wayfern::testing::RunningBusFixture {
 protected:
  CompanionFirstMessageTest() {
    // The stand-in places each new thread in the "cwd" asked for.
    compose(R"({"conversations": {"reply": ["Hello"]}})");
    start();
    responses_ = openChannel(AgentRuntimeDeliveryScope::runtime());
    makeCoordinator(kActivation, windowInstance());
  }
  // The bus's context goes first: the coordinator, the store and the registry live on it.
  ~CompanionFirstMessageTest() override { stopBus(); }

  std::filesystem::path workspacesRoot() const { return directory_.path() / "AgentWorkspaces"; }

  // The companion form, as a new companion conversation makes it.
  void makeCoordinator(CompanionActivationID activation, ThreadWindowInstanceEvidence target) {
    coordinator_ = makeCompanionFirstMessageCoordinator(
        io_.get_executor(),
        {.bindingSwitch = CompanionConversationBindingSwitch(activation, std::move(target), store_, registry_),
         .recoveryDescriptor = editorDescriptor(),
         .workspace = makeCompanionWorkspacePreparation(
             io_.get_executor(), std::make_shared<const AgentWorkspaceProvisioner>(workspacesRoot()), editorDescriptor(),
             blocking_),
         .adoptionLeases = leases_});
  }

  // The companion's claim on its window, unbound; active unless asked otherwise.
  void claimTheWindow(bool commit = true, CompanionActivationID activation = kActivation,
                      ThreadWindowInstanceEvidence target = windowInstance(),
                      CompanionThreadAssociation held = CompanionThreadAssociation::unbound{}) {
    ASSERT_TRUE(await(registry_.reserve({std::move(held), activation, target.identity, kSurface})));
    if (commit) {
      ASSERT_TRUE(await(registry_.commitActive(activation)));
    }
  }
  std::optional<CompanionThreadBinding> registryAssociation(CompanionActivationID activation = kActivation) {
    const auto claim = await(registry_.claimForActivation(activation));
    if (!claim || !claim->binding()) return std::nullopt;
    return *claim->binding();
  }

  Receipt startFirstMessage() {
    return await(coordinator_->start(testing::jsonValue(R"({"threadSource": "user"})"), bus_, responses_->id(),
                                     clock_.continuousNow() + 30s));
  }
  long threadStartsReceived() const { return std::ranges::count(standInRequestMethods(), std::string("thread/start")); }

  // What a store that has read nothing yet finds in the file for `text`.
  std::vector<ThreadWindowBindingSnapshot> storedForThread(std::string_view text) {
    MacOSThreadWindowBindingStore reader(io_.get_executor(), ThreadWindowBindingFile(bindingFile_));
    return await(reader.bindingsForThread(thread(text))).value();
  }

  foundation::BlockingExecutor blocking_{1};
  foundation::testing::TemporaryDirectory dataHome_;
  const std::filesystem::path bindingFile_ = testing::applicationBindingFileUnder(dataHome_.path());
  MacOSThreadWindowBindingStore store_{io_.get_executor(), ThreadWindowBindingFile(bindingFile_)};
  CompanionActivationRegistry registry_{io_.get_executor()};
  AgentRuntimeBus::Channel responses_;
  std::shared_ptr<wayfern::testing::RecordingLeaseRelease> leases_ = std::make_shared<wayfern::testing::RecordingLeaseRelease>();
  std::shared_ptr<ConversationFirstMessageCoordinator> coordinator_;
};

std::string describe(const ConversationFirstMessageCoordinatorFailure& failure) {
  std::string text(foundation::caseName(failure.kind));
  if (failure.busFailure) text += ": " + failure.busFailure->diagnosticCode();
  if (failure.companionRefusal) text += ": " + failure.companionRefusal->description;
  return text;
}

FirstMessageThreadBinding asFirstMessageBinding(const ThreadWindowBindingSnapshot& snapshot) {
  return {snapshot.id.rawValue, snapshot.revision.rawValue, snapshot.threadID};
}

// An origin binding of `target` to an earlier thread, written to the store as a first message wrote it.
CreateThreadWindowBindingCommand earlierOrigin(const ThreadWindowInstanceEvidence& target) {
  return CreateThreadWindowBindingCommand{
      .id = ThreadWindowBindingID::fresh(),
      .threadID = thread("thr_earlier"),
      .relation = ThreadWindowBindingRelation::origin(),
      .creationSource = ThreadWindowBindingCreationSource::userConfirmed(),
      .recoveryDescriptor = editorDescriptor(),
      .evidence = {ThreadWindowBindingEvidence::userConfirmed(), ThreadWindowBindingEvidence::currentWindowInstance(target)},
      .committedAt = ThreadWindowBindingTime::now(),
  };
}

TEST_F(CompanionFirstMessageTest, AFirstMessageBindsTheWindowToTheNewThreadAsItsOrigin) {
  struct Case {
    const char* name;
    std::uint32_t windowID;       // each case a window and an activation of its own
    bool activationShowsAThread;  // then the window's binding is transferred to the new thread
  };
  const Case cases[] = {{"unbound activation", 4301, false}, {"activation showing an earlier thread", 4302, true}};
  for (const auto& example : cases) {
    SCOPED_TRACE(example.name);
    const CompanionActivationID activation{foundation::Uuid::random()};
    const auto target = windowInstance(example.windowID);
    CompanionThreadAssociation held = CompanionThreadAssociation::unbound{};
    std::optional<CompanionThreadBinding> earlier;
    if (example.activationShowsAThread) {
      const auto created = await(store_.createBinding(earlierOrigin(target)));
      ASSERT_TRUE(created);
      earlier = CompanionThreadBinding{CompanionWindowBindingID{created->id}, created->revision, created->threadID};
      held = CompanionThreadAssociation::bound{*earlier};
    }
    claimTheWindow(true, activation, target, held);
    makeCoordinator(activation, target);

    const auto receipt = startFirstMessage();
    ASSERT_TRUE(receipt) << describe(receipt.error());
    ASSERT_TRUE(receipt->binding);
    EXPECT_EQ(receipt->binding->threadID, receipt->threadID);
    EXPECT_EQ(receipt->workspaceURL.parent_path(), workspacesRoot() / "org.example.Editor")
        << "the workspace sits in the target application's folder";

    const auto stored = storedForThread(receipt->threadID.rawValue());
    const auto written = std::ranges::find(stored, receipt->binding->bindingID, [](const auto& s) { return s.id.rawValue; });
    ASSERT_NE(written, stored.end()) << "the file holds the receipt's binding";
    EXPECT_EQ(asFirstMessageBinding(*written), *receipt->binding);
    EXPECT_EQ(written->relation, ThreadWindowBindingRelation::origin());
    EXPECT_EQ(written->recoveryDescriptor, editorDescriptor());
    EXPECT_NE(foundation::testing::readTestFile(bindingFile_).find(R"("relation":{"origin":{}})"), std::string::npos);
    EXPECT_EQ(registryAssociation(activation),
              (CompanionThreadBinding{CompanionWindowBindingID{written->id}, written->revision, written->threadID}))
        << "the registry shows the new binding";
    if (earlier) {
      const auto before = storedForThread("thr_earlier");
      ASSERT_EQ(before.size(), 1u);
      EXPECT_NE(before[0].revision, earlier->bindingRevision) << "the earlier binding gave the window up";
    }
  }
}

TEST_F(CompanionFirstMessageTest, ARegistryRefusalAfterTheBindingIsWrittenIsFinishedByTheNextStart) {
  claimTheWindow(/*commit=*/false);  // a claim still reserved takes no association
  const auto refused = startFirstMessage();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, CoordinatorCase::activationAssociationAfterBindingPersisted);
  EXPECT_EQ(refused.error().threadID, "thread-1");
  ASSERT_TRUE(refused.error().companionRefusal);
  EXPECT_EQ(refused.error().companionRefusal->code, "invalidTransition");
  ASSERT_TRUE(refused.error().bindingID);
  const auto written = storedForThread("thread-1");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].id.rawValue.text(), *refused.error().bindingID) << "the binding is written before the registry";
  EXPECT_EQ(await(coordinator_->pendingThread()), thread("thread-1"));

  ASSERT_TRUE(await(registry_.commitActive(kActivation)));
  const auto finished = startFirstMessage();
  ASSERT_TRUE(finished) << describe(finished.error());
  ASSERT_TRUE(finished->binding);
  EXPECT_EQ(finished->binding->bindingID.text(), *refused.error().bindingID);
  EXPECT_EQ(threadStartsReceived(), 1) << "no second thread";
  EXPECT_EQ(storedForThread("thread-1").size(), 1u) << "no second binding";
  EXPECT_EQ(registryAssociation(), (CompanionThreadBinding{CompanionWindowBindingID{written[0].id}, written[0].revision,
                                                           written[0].threadID}));
  EXPECT_EQ(await(coordinator_->pendingThread()), std::nullopt);
}

TEST_F(CompanionFirstMessageTest, RepairFinishesTheAssociationAndTheNextStartHandsOutTheReceipt) {
  claimTheWindow(/*commit=*/false);
  EXPECT_TRUE(await(coordinator_->repairRegistryAssociation())) << "nothing to repair yet";
  const auto refused = startFirstMessage();
  ASSERT_FALSE(refused);
  ASSERT_EQ(refused.error().kind, CoordinatorCase::activationAssociationAfterBindingPersisted);
  EXPECT_FALSE(await(coordinator_->repairRegistryAssociation())) << "the claim still refuses";

  ASSERT_TRUE(await(registry_.commitActive(kActivation)));
  const auto repaired = await(coordinator_->repairRegistryAssociation());
  ASSERT_TRUE(repaired) << describe(repaired.error());
  const auto association = registryAssociation();
  ASSERT_TRUE(association);
  EXPECT_EQ(association->bindingID.bindingID.rawValue.text(), *refused.error().bindingID);

  const auto receipt = startFirstMessage();
  ASSERT_TRUE(receipt) << describe(receipt.error());
  ASSERT_TRUE(receipt->binding);
  EXPECT_EQ(receipt->binding->bindingID.text(), *refused.error().bindingID);
  EXPECT_EQ(threadStartsReceived(), 1);
  EXPECT_EQ(storedForThread("thread-1").size(), 1u);
}

TEST_F(CompanionFirstMessageTest, ABindingTheStoreCouldNotWriteIsWrittenByTheNextStartWithoutASecondThread) {
  claimTheWindow();
  // A file where the binding file's folder belongs: the store cannot write.
  const auto folder = bindingFile_.parent_path();
  std::filesystem::create_directories(folder.parent_path());
  foundation::testing::writeTestFile(folder, "in the way");
  const auto refused = startFirstMessage();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, CoordinatorCase::bindingCommitAfterThreadCreated);
  EXPECT_EQ(refused.error().threadID, "thread-1");
  ASSERT_TRUE(refused.error().companionRefusal);
  EXPECT_FALSE(refused.error().companionRefusal->description.empty());
  EXPECT_EQ(registryAssociation(), std::nullopt) << "the registry waits for the store";

  std::filesystem::remove(folder);
  const auto finished = startFirstMessage();
  ASSERT_TRUE(finished) << describe(finished.error());
  ASSERT_TRUE(finished->binding);
  EXPECT_EQ(threadStartsReceived(), 1) << "no second thread";
  EXPECT_EQ(storedForThread("thread-1").size(), 1u);
  ASSERT_TRUE(registryAssociation());
  EXPECT_EQ(registryAssociation()->bindingID.bindingID.rawValue, finished->binding->bindingID);
}

TEST_F(CompanionFirstMessageTest, AnActivationWithoutAClaimStartsNoThread) {
  const auto refused = startFirstMessage();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, CoordinatorCase::activationClaim);
  ASSERT_TRUE(refused.error().companionRefusal);
  EXPECT_EQ(refused.error().companionRefusal->code, "claimMissing");
  EXPECT_EQ(threadStartsReceived(), 0);
  EXPECT_FALSE(std::filesystem::exists(bindingFile_));
}

}  // namespace
}  // namespace wayfern::companion_first_message_tests
