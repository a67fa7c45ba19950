#include "app/companion/registry/companion_conversation_binding_switch.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <utility>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "app/companion/bindings/macos_thread_window_binding_store.hpp"
#include "app/companion/bindings/testing/binding_store_samples.hpp"
#include "app/companion/registry/testing/binding_file_under_data_home.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern::companion_binding_switch_tests {
namespace {

using namespace binding_samples;
using companion_registry_samples::bindingFileUnder;
using Result = CompanionConversationBindingSwitchResult;
using StoreFailure = ThreadWindowBindingStoreFailure;
using RegistryError = CompanionActivationRegistryError;

const CompanionActivationID kActivation{uuid("AC000000-0000-4000-8000-000000000001")};
const SurfaceID kSurface{uuid("5F000000-0000-4000-8000-000000000001")};

// What the conversation switch asks for: a supporting binding of the companion's window to `threadText`.
CreateThreadWindowBindingCommand switchCommand(ThreadWindowBindingID id, std::string_view threadText,
                                               ThreadWindowBindingTime committedAt,
                                               std::uint32_t windowID = windowInstance().identity.windowID) {
  return CreateThreadWindowBindingCommand{
      .id = id,
      .threadID = thread(threadText),
      .relation = ThreadWindowBindingRelation::supporting(),
      .creationSource = ThreadWindowBindingCreationSource::userConfirmed(),
      .recoveryDescriptor = editorDescriptor(),
      .evidence = {ThreadWindowBindingEvidence::userConfirmed(),
                   ThreadWindowBindingEvidence::currentWindowInstance(windowInstance(windowID))},
      .committedAt = committedAt,
  };
}

CompanionThreadBinding associationOf(const ThreadWindowBindingSnapshot& snapshot) {
  return {CompanionWindowBindingID{snapshot.id}, snapshot.revision, snapshot.threadID};
}

// The real file store on that file and the real registry, both on one io_context.
class BindingSwitchFixture {
 public:
  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    auto result = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
    const bool answered = foundation::testing::runIoContextUntil(
        io_, [&result] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(10));
    if (!answered) throw std::runtime_error("the binding store or the registry never answered");
    return result.get();
  }

  // The companion's claim on its window: reserved, and active unless asked otherwise.
  void claimTheWindow(bool commit = true) {
    ASSERT_TRUE(await(registry_.reserve({CompanionThreadAssociation::unbound{}, kActivation,
                                         windowInstance().identity, kSurface})));
    if (commit) {
      ASSERT_TRUE(await(registry_.commitActive(kActivation)));
    }
  }
  CompanionThreadAssociation association() { return await(registry_.claimForActivation(kActivation))->threadAssociation; }

  Result switchTo(std::optional<CompanionThreadBinding> expected, CreateThreadWindowBindingCommand replacement) {
    const CompanionConversationBindingSwitch bindingSwitch(kActivation, windowInstance(), store_, registry_);
    CompanionConversationAssociationPlan plan{replacement.threadID, std::move(expected), std::move(replacement)};
    return await(bindingSwitch.switchBinding(std::move(plan)));
  }
  // What a store that has read nothing yet finds in the file.
  std::vector<ThreadWindowBindingSnapshot> storedForThread(std::string_view text) {
    MacOSThreadWindowBindingStore reader(io_.get_executor(), bindingFile());
    return await(reader.bindingsForThread(thread(text))).value();
  }

  ThreadWindowBindingFile bindingFile() const { return ThreadWindowBindingFile(fileURL_); }
  std::string storedBytes() const { return foundation::testing::readTestFile(fileURL_); }

  foundation::testing::TemporaryDirectory dataHome_;
  const std::filesystem::path fileURL_ = bindingFileUnder(dataHome_.path());
  boost::asio::io_context io_;
  MacOSThreadWindowBindingStore store_{io_.get_executor(), bindingFile()};
  CompanionActivationRegistry registry_{io_.get_executor()};
};

class BindingSwitchTest : public ::testing::Test, public BindingSwitchFixture {};

TEST_F(BindingSwitchTest, CreatesAndAssociatesWhenUnboundThenTransfersAndReplacesWhenBound) {
  claimTheWindow();
  const auto first = switchCommand(kBindingA, "thr_first", kCapturedAt);
  const auto created = ThreadWindowBindingSnapshot::createdBy(first);
  EXPECT_EQ(switchTo(std::nullopt, first), Result(Result::succeeded{created}));
  EXPECT_EQ(storedForThread("thr_first"), std::vector{created});
  EXPECT_EQ(association(), CompanionThreadAssociation(CompanionThreadAssociation::bound{associationOf(created)}));

  const auto second = switchCommand(kBindingB, "thr_second", kLater);
  const auto replacement = ThreadWindowBindingSnapshot::createdBy(second);
  EXPECT_EQ(switchTo(associationOf(created), second), Result(Result::succeeded{replacement}));
  EXPECT_EQ(storedForThread("thr_second"), std::vector{replacement});
  const auto retired = storedForThread("thr_first");
  ASSERT_EQ(retired.size(), 1U);
  EXPECT_EQ(retired[0].lifecycle, ThreadWindowBindingLifecycle::retired);
  EXPECT_EQ(retired[0].revision, ThreadWindowBindingRevision{1});
  // The transfer is committed at the replacement's own instant.
  EXPECT_EQ(retired[0].updatedAt, second.committedAt);
  EXPECT_EQ(association(), CompanionThreadAssociation(CompanionThreadAssociation::bound{associationOf(replacement)}));
}

// A refused store write reaches the caller whole; the registry is not asked and the file keeps its bytes.
struct StoreRefusalCase {
  std::string_view name;
  // Prepares the store and the registry, and gives the expectation and the replacement to switch with.
  std::function<std::pair<std::optional<CompanionThreadBinding>, CreateThreadWindowBindingCommand>(BindingSwitchFixture&)>
      prepare;
  StoreFailure failure;
};

// Named in test listings by its name alone.
void PrintTo(const StoreRefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

class BindingSwitchStoreRefusalTest : public ::testing::TestWithParam<StoreRefusalCase>, public BindingSwitchFixture {};

TEST_P(BindingSwitchStoreRefusalTest, ChangesNothingAnywhere) {
  claimTheWindow();
  auto [expected, replacement] = GetParam().prepare(*this);
  const auto associationBefore = association();
  const auto bytesBefore = storedBytes();
  EXPECT_EQ(switchTo(expected, replacement), Result(Result::persistenceFailed{GetParam().failure}));
  EXPECT_EQ(association(), associationBefore);
  EXPECT_EQ(storedBytes(), bytesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, BindingSwitchStoreRefusalTest,
    ::testing::Values(
        StoreRefusalCase{
            "IncumbentRevisedSinceTheClaimTookIt",
            [](BindingSwitchFixture& test) {
              const auto first = switchCommand(kBindingA, "thr_first", kCapturedAt);
              EXPECT_TRUE(std::holds_alternative<Result::succeeded>(test.switchTo(std::nullopt, first).value));
              const auto held = ThreadWindowBindingSnapshot::createdBy(first);
              EXPECT_TRUE(test.await(test.store_.reviseBinding(
                  {held.id, held.revision, held.relation, held.recoveryDescriptor, held.evidence, kLater})));
              return std::pair{std::optional(associationOf(held)), switchCommand(kBindingB, "thr_second", kLater)};
            },
            StoreFailure::RevisionMismatch{kBindingA, ThreadWindowBindingRevision{0}, ThreadWindowBindingRevision{1}}},
        StoreRefusalCase{
            "NewBindingIdentifierAlreadyStored",
            [](BindingSwitchFixture& test) {
              EXPECT_TRUE(test.await(test.store_.createBinding(switchCommand(kBindingA, "thr_other", kCapturedAt, 4300))));
              return std::pair{std::optional<CompanionThreadBinding>(), switchCommand(kBindingA, "thr_first", kCapturedAt)};
            },
            StoreFailure::BindingAlreadyExists{kBindingA}}),
    [](const ::testing::TestParamInfo<StoreRefusalCase>& tried) { return std::string(tried.param.name); });

TEST_F(BindingSwitchTest, ARegistryRefusalKeepsTheStoredBindingAndCarriesWhatTheRetryNeeds) {
  claimTheWindow(/*commit=*/false);
  const auto first = switchCommand(kBindingA, "thr_first", kCapturedAt);
  const auto created = ThreadWindowBindingSnapshot::createdBy(first);
  const CompanionThreadBinding replacement{CompanionWindowBindingID{kBindingA}, ThreadWindowBindingRevision{0},
                                           thread("thr_first")};
  const Result answered = switchTo(std::nullopt, first);
  EXPECT_EQ(answered, Result(Result::registryFailed{
                          created, replacement,
                          RegistryError::invalidTransition(kActivation, CompanionActivationClaimLifecycle::reserved{},
                                                           CompanionActivationTransition::associateThread{replacement})}));
  EXPECT_EQ(storedForThread("thr_first"), std::vector{created});
  EXPECT_EQ(association(), CompanionThreadAssociation(CompanionThreadAssociation::unbound{}));

  // The caller repeats the registry step alone, with the association the result carried.
  ASSERT_TRUE(await(registry_.commitActive(kActivation)));
  const auto& failed = std::get<Result::registryFailed>(answered.value);
  ASSERT_TRUE(await(registry_.associateThread(kActivation, failed.replacement)));
  EXPECT_EQ(association(), CompanionThreadAssociation(CompanionThreadAssociation::bound{associationOf(failed.binding)}));
}

// Between the store's write and the registry's step another caller moved the claim: the transfer stays
// in the file, and the refusal names the binding that caller set.
TEST_F(BindingSwitchTest, AClaimChangedBetweenTheStepsKeepsTheTransferAndNamesTheOtherBinding) {
  claimTheWindow();
  const auto first = switchCommand(kBindingA, "thr_first", kCapturedAt);
  ASSERT_TRUE(std::holds_alternative<Result::succeeded>(switchTo(std::nullopt, first).value));
  const auto heldBefore = associationOf(ThreadWindowBindingSnapshot::createdBy(first));
  const CompanionThreadBinding otherCallers{CompanionWindowBindingID{kBindingC}, ThreadWindowBindingRevision{0},
                                            thread("thr_third")};
  ASSERT_TRUE(await(registry_.replaceThreadAssociation(kActivation, heldBefore, otherCallers)));

  const auto second = switchCommand(kBindingB, "thr_second", kLater);
  const auto created = ThreadWindowBindingSnapshot::createdBy(second);
  EXPECT_EQ(switchTo(heldBefore, second),
            Result(Result::registryFailed{
                created, associationOf(created),
                RegistryError::threadAssociationExpectationMismatch(kActivation, heldBefore, otherCallers)}));
  EXPECT_EQ(storedForThread("thr_second"), std::vector{created});
  EXPECT_EQ(storedForThread("thr_first").at(0).lifecycle, ThreadWindowBindingLifecycle::retired);
  EXPECT_EQ(association(), CompanionThreadAssociation(CompanionThreadAssociation::bound{otherCallers}));
}

}  // namespace
}  // namespace wayfern::companion_binding_switch_tests
