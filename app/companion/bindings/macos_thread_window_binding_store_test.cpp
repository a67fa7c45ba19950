#include "app/companion/bindings/macos_thread_window_binding_store.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <cerrno>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include "app/companion/bindings/testing/binding_file_fixture.hpp"
#include "app/companion/bindings/testing/binding_store_samples.hpp"
#include "foundation/testing/failing_files.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using namespace binding_samples;
using StoreFailure = ThreadWindowBindingStoreFailure;
using PersistenceFailure = ThreadWindowBindingPersistenceFailure;
using IntegrityFailure = ThreadWindowBindingStoreIntegrityFailure;
using ValidationFailure = ThreadWindowBindingValidationFailure;
using Bindings = std::vector<ThreadWindowBindingSnapshot>;

// The file of a list, each record encoded afresh.
std::string encoded(const Bindings& bindings) { return ThreadWindowBindingEnvelopeEncoding::of(bindings)->text(); }

constexpr ThreadWindowBindingRevision kLastRevision{std::numeric_limits<std::uint64_t>::max()};

// A create command of `thread` for window `windowID` of the sample scope.
CreateThreadWindowBindingCommand createCommand(ThreadWindowBindingID id, std::string_view threadText = "thr_first",
                                               std::uint32_t windowID = 4201,
                                               ThreadWindowBindingRelation relation = ThreadWindowBindingRelation::supporting(),
                                               ThreadWindowBindingTime committedAt = kCapturedAt) {
  CreateThreadWindowBindingCommand command = firstMessageCommand(id, committedAt);
  command.threadID = thread(threadText);
  command.relation = std::move(relation);
  command.evidence = {ThreadWindowBindingEvidence::userConfirmed(),
                      ThreadWindowBindingEvidence::currentWindowInstance(windowInstance(windowID))};
  return command;
}

ReviseThreadWindowBindingCommand reviseCommand(const ThreadWindowBindingSnapshot& binding,
                                               ThreadWindowBindingTime committedAt = kLater) {
  return {binding.id, binding.revision, binding.relation, binding.recoveryDescriptor, binding.evidence, committedAt};
}

TransferThreadWindowBindingCommand transferCommand(const ThreadWindowBindingSnapshot& incumbent,
                                                   ThreadWindowBindingID replacementID = kBindingB,
                                                   std::string_view replacementThread = "thr_second") {
  return TransferThreadWindowBindingCommand{
      .incumbentBindingID = incumbent.id,
      .incumbentExpectedRevision = incumbent.revision,
      .replacement = createCommand(replacementID, replacementThread, 4201, ThreadWindowBindingRelation::supporting(), kLater),
      .transferredWindow = windowInstance(),
      .committedAt = kLater,
  };
}

class BindingStoreTest : public ::testing::Test, protected testing::BindingFileFixture {
 protected:
  MacOSThreadWindowBindingStore& store() {
    if (!store_) store_.emplace(io_.get_executor(), bindingFile(), [this](const StoreFailure& failure) { reported_.push_back(failure); });
    return *store_;
  }
  // A store that has not read the file yet, as after a relaunch.
  MacOSThreadWindowBindingStore& reopened(ThreadWindowBindingFile file) {
    store_.reset();
    store_.emplace(io_.get_executor(), std::move(file));
    return *store_;
  }

  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    auto result = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
    io_.restart();
    io_.run();
    return result.get();
  }

  ThreadWindowBindingSnapshot created(CreateThreadWindowBindingCommand command) {
    auto snapshot = await(store().createBinding(std::move(command)));
    if (!snapshot) throw std::logic_error("the create was refused");
    return *snapshot;
  }
  Bindings ofThread(std::string_view text = "thr_first") { return await(store().bindingsForThread(thread(text))).value(); }
  // Places a file holding `bindings` as the store writes it, for a store that then reads it.
  void placeBindings(const Bindings& bindings) {
    ASSERT_TRUE(persistBindingEnvelope(bindingFile(), bindings));
    store_.reset();
  }

  boost::asio::io_context io_;
  std::vector<StoreFailure> reported_;
  std::optional<MacOSThreadWindowBindingStore> store_;
};

TEST_F(BindingStoreTest, TheFirstCreateWritesSchemaThreeAndARelaunchReadsBackWhatWasWritten) {
  EXPECT_EQ(ofThread(), Bindings{});
  EXPECT_FALSE(std::filesystem::exists(fileURL().parent_path().parent_path())) << "a lookup creates nothing";

  // Callers hold the store through its interface.
  ThreadWindowBindingStoring& storing = store();
  const auto first = await(storing.createBinding(createCommand(kBindingA)));
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, ThreadWindowBindingSnapshot::createdBy(createCommand(kBindingA)));
  const auto other = created(createCommand(kBindingB, "thr_second", 4202));
  const auto retired = await(storing.retireBinding({first->id, first->revision, kLater}));
  ASSERT_TRUE(retired);
  EXPECT_EQ(retired->revision, ThreadWindowBindingRevision{1});
  EXPECT_EQ(retired->lifecycle, ThreadWindowBindingLifecycle::retired);
  EXPECT_EQ(retired->updatedAt, kLater);
  EXPECT_EQ(storedBytes(), encoded(Bindings{*retired, other}));

  reopened(bindingFile());
  EXPECT_EQ(ofThread(), Bindings{*retired}) << "retired bindings are listed too";
  EXPECT_EQ(ofThread("thr_second"), Bindings{other});
}

TEST_F(BindingStoreTest, EveryRefusedCreateLeavesTheFileAsItWas) {
  const auto parent = created(createCommand(kBindingA));
  ASSERT_TRUE(await(store().retireBinding({parent.id, parent.revision, kLater})));
  created(createCommand(kBindingB, "thr_second", 4202));
  auto emptyEvidence = createCommand(kBindingC);
  emptyEvidence.evidence.clear();
  struct Case {
    std::string name;
    CreateThreadWindowBindingCommand command;
    StoreFailure expected;
  };
  const Case cases[] = {
      {"an identifier already stored, retired", createCommand(kBindingA, "thr_first", 4301),
       StoreFailure::BindingAlreadyExists{kBindingA}},
      {"no evidence", emptyEvidence, StoreFailure::Validation{ValidationFailure::EvidenceMissing{}}},
      {"a relation naming the binding itself", createCommand(kBindingC, "thr_first", 4301, ThreadWindowBindingRelation::child(kBindingC)),
       StoreFailure::Validation{ValidationFailure::SelfReferentialRelation{kBindingC}}},
      {"a parent of another thread", createCommand(kBindingC, "thr_first", 4301, ThreadWindowBindingRelation::child(kBindingB)),
       StoreFailure::Integrity{IntegrityFailure::RelatedBindingThreadMismatch{kBindingC, kBindingB, thread("thr_first"),
                                                                              thread("thr_second")}}},
      {"a parent never stored", createCommand(kBindingC, "thr_first", 4301, ThreadWindowBindingRelation::successor(
                                                                            kBindingD)),
       StoreFailure::Integrity{IntegrityFailure::RelatedBindingMissing{
           kBindingC, kBindingD}}},
      {"the window another active binding holds", createCommand(kBindingC, "thr_first", 4202),
       StoreFailure::Integrity{IntegrityFailure::CurrentWindowInstanceOccupied{kScope, WindowIdentity{4202, 77}, kBindingB, kBindingC}}},
  };
  const std::string stored = storedBytes();
  for (const Case& c : cases) {
    EXPECT_EQ(await(store().createBinding(c.command)), std::unexpected(c.expected)) << c.name;
    EXPECT_EQ(storedBytes(), stored) << c.name;
  }
  // A retired parent of the same thread is a parent all the same, and a retired holder holds nothing.
  EXPECT_TRUE(await(store().createBinding(createCommand(kBindingC, "thr_first", 4201, ThreadWindowBindingRelation::child(kBindingA)))));
}

TEST_F(BindingStoreTest, ReviseAndRetireRefuseInTheirOrderAndLeaveTheFile) {
  ThreadWindowBindingSnapshot exhausted = ThreadWindowBindingSnapshot::createdBy(createCommand(kBindingA));
  exhausted.revision = kLastRevision;
  const ThreadWindowBindingSnapshot retired = [] {
    auto snapshot = ThreadWindowBindingSnapshot::createdBy(createCommand(kBindingB, "thr_first", 4202));
    snapshot.revision = ThreadWindowBindingRevision{3};
    snapshot.lifecycle = ThreadWindowBindingLifecycle::retired;
    snapshot.updatedAt = kLater;
    return snapshot;
  }();
  const ThreadWindowBindingSnapshot current = [] {
    auto snapshot = ThreadWindowBindingSnapshot::createdBy(createCommand(kBindingC, "thr_first", 4203));
    snapshot.revision = ThreadWindowBindingRevision{2};
    snapshot.updatedAt = kLater;
    return snapshot;
  }();
  placeBindings({exhausted, retired, current});
  const std::string stored = storedBytes();
  const ThreadWindowBindingID missing = kBindingD;
  auto stale = reviseCommand(current);
  stale.expectedRevision = ThreadWindowBindingRevision{1};
  auto staleRetired = reviseCommand(retired);
  staleRetired.expectedRevision = ThreadWindowBindingRevision{0};
  auto missingRevise = reviseCommand(current);
  missingRevise.id = missing;
  auto early = reviseCommand(current, kCapturedAt);

  struct Case {
    std::string name;
    std::expected<ThreadWindowBindingSnapshot, StoreFailure> outcome;
    StoreFailure expected;
  };
  const Case cases[] = {
      {"revise a missing binding", await(store().reviseBinding(missingRevise)), StoreFailure::BindingMissing{missing}},
      {"revise a retired binding before its revision", await(store().reviseBinding(staleRetired)),
       StoreFailure::BindingRetired{kBindingB}},
      {"revise a stale revision", await(store().reviseBinding(stale)),
       StoreFailure::RevisionMismatch{kBindingC, ThreadWindowBindingRevision{1}, ThreadWindowBindingRevision{2}}},
      {"revise before the last update", await(store().reviseBinding(early)),
       StoreFailure::Validation{ValidationFailure::CommittedBeforeCurrentRevision{kLater, kCapturedAt}}},
      {"revise the last revision", await(store().reviseBinding(reviseCommand(exhausted))),
       StoreFailure::Validation{ValidationFailure::RevisionExhausted{kLastRevision}}},
      {"retire the last revision", await(store().retireBinding({kBindingA, kLastRevision, kLater})),
       StoreFailure::Validation{ValidationFailure::RevisionExhausted{kLastRevision}}},
      {"retire a retired binding", await(store().retireBinding({kBindingB, ThreadWindowBindingRevision{3}, kLater})),
       StoreFailure::BindingRetired{kBindingB}},
      {"retire before the last update", await(store().retireBinding({kBindingC, ThreadWindowBindingRevision{2}, kCapturedAt})),
       StoreFailure::Validation{ValidationFailure::CommittedBeforeCurrentRevision{kLater, kCapturedAt}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.outcome, std::unexpected(c.expected)) << c.name;
    EXPECT_EQ(storedBytes(), stored) << c.name;
  }

  auto moved = reviseCommand(current);
  moved.evidence = {ThreadWindowBindingEvidence::userConfirmed(),
                    ThreadWindowBindingEvidence::currentWindowInstance(windowInstance(4299))};
  const auto revised = await(store().reviseBinding(moved));
  ASSERT_TRUE(revised);
  EXPECT_EQ(revised->revision, ThreadWindowBindingRevision{3});
  EXPECT_EQ(revised->evidence, moved.evidence);
  EXPECT_EQ(revised->createdAt, current.createdAt);
  EXPECT_EQ(storedBytes(), encoded(Bindings{exhausted, retired, *revised})) << "replaced in place";
}

TEST_F(BindingStoreTest, ATransferRetiresTheIncumbentInPlaceAndAppendsItsReplacementInOneWrite) {
  const auto incumbent = created(createCommand(kBindingA));
  const auto other = created(createCommand(kBindingC, "thr_second", 4202));
  std::atomic<int> writes = 0;
  reopened(countingWrites(writes));
  const auto transferred = await(store_->transferBinding(transferCommand(incumbent)));
  ASSERT_TRUE(transferred);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(transferred->retired.revision, ThreadWindowBindingRevision{1});
  EXPECT_EQ(transferred->retired.lifecycle, ThreadWindowBindingLifecycle::retired);
  EXPECT_EQ(transferred->retired.updatedAt, kLater);
  EXPECT_EQ(transferred->retired.evidence, incumbent.evidence);
  EXPECT_EQ(transferred->created, ThreadWindowBindingSnapshot::createdBy(transferCommand(incumbent).replacement));
  EXPECT_EQ(storedBytes(), encoded(Bindings{transferred->retired, other, transferred->created}));
}

TEST_F(BindingStoreTest, EveryRefusedTransferLeavesTheFileAsItWas) {
  const auto incumbent = created(createCommand(kBindingA));
  const auto otherThread = created(createCommand(kBindingC, "thr_second", 4202));
  ASSERT_TRUE(await(store().retireBinding({otherThread.id, otherThread.revision, kLater})));
  const std::string stored = storedBytes();

  auto stale = transferCommand(incumbent);
  stale.incumbentExpectedRevision = ThreadWindowBindingRevision{1};
  auto storedID = transferCommand(incumbent, kBindingC);
  storedID.replacement.evidence.clear();  // the identifier is refused before any evidence is looked at
  auto oneMillisecondApart = transferCommand(incumbent);
  oneMillisecondApart.replacement.committedAt.value += std::chrono::milliseconds(1);
  auto elsewhere = transferCommand(incumbent);
  elsewhere.transferredWindow = windowInstance(4299);
  elsewhere.replacement.evidence.back() = ThreadWindowBindingEvidence::currentWindowInstance(windowInstance(4299));
  auto replacementWithout = transferCommand(incumbent);
  replacementWithout.replacement.evidence.back() = ThreadWindowBindingEvidence::currentWindowInstance(windowInstance(4298));
  auto successorOfOtherThread = transferCommand(incumbent);
  successorOfOtherThread.replacement.relation = ThreadWindowBindingRelation::successor(kBindingA);
  auto beforeTheIncumbent = transferCommand(incumbent);
  beforeTheIncumbent.committedAt = beforeTheIncumbent.replacement.committedAt = microsecondsSince1970(1);

  struct Case {
    std::string name;
    TransferThreadWindowBindingCommand command;
    StoreFailure expected;
  };
  const Case cases[] = {
      {"one revision behind", stale,
       StoreFailure::RevisionMismatch{kBindingA, ThreadWindowBindingRevision{1}, ThreadWindowBindingRevision{0}}},
      {"a replacement identifier already stored", storedID, StoreFailure::BindingAlreadyExists{kBindingC}},
      {"commit times a millisecond apart", oneMillisecondApart,
       StoreFailure::Validation{ValidationFailure::TransferTimestampMismatch{kLater, oneMillisecondApart.replacement.committedAt}}},
      {"a window the incumbent does not hold", elsewhere,
       StoreFailure::Integrity{IntegrityFailure::CurrentWindowInstanceOccupied{kScope, WindowIdentity{4299, 77}, kBindingA, kBindingB}}},
      {"a replacement without the window", replacementWithout, StoreFailure::Validation{ValidationFailure::EvidenceMissing{}}},
      {"a successor of another thread's binding", successorOfOtherThread,
       StoreFailure::Integrity{IntegrityFailure::RelatedBindingThreadMismatch{kBindingB, kBindingA, thread("thr_second"),
                                                                              thread("thr_first")}}},
      {"committed before the incumbent was", beforeTheIncumbent,
       StoreFailure::Validation{ValidationFailure::CommittedBeforeCreation{kCapturedAt, microsecondsSince1970(1)}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(await(store().transferBinding(c.command)), std::unexpected(c.expected)) << c.name;
    EXPECT_EQ(storedBytes(), stored) << c.name;
  }

  ThreadWindowBindingSnapshot exhausted = incumbent;
  exhausted.revision = kLastRevision;
  exhausted.updatedAt = kLater;
  placeBindings({exhausted});
  EXPECT_EQ(await(store().transferBinding(transferCommand(exhausted))),
            std::unexpected(StoreFailure::Validation{ValidationFailure::RevisionExhausted{kLastRevision}}));
}

TEST_F(BindingStoreTest, AFailedWriteKeepsTheFileAndTheStoresListAsTheyWere) {
  const auto first = created(createCommand(kBindingA));
  const std::string stored = storedBytes();
  using Stage = foundation::AtomicWriteFailure::Stage;
  for (const int code : {ENOSPC, EACCES}) {
    reopened(ThreadWindowBindingFile(fileURL(), foundation::testing::writeFailingWith(Stage::temporaryFileWriteFailed, code)));
    EXPECT_EQ(await(store_->createBinding(createCommand(kBindingB, "thr_first", 4202))),
              std::unexpected(StoreFailure::Persistence{PersistenceFailure::WriteFailed{code}}));
    EXPECT_EQ(storedBytes(), stored);
    EXPECT_EQ(await(store_->bindingsForThread(thread())), Bindings{first}) << "the kept list is unchanged";
  }
}

TEST_F(BindingStoreTest, AfterAFailedWriteTheNextRevisionIsWrittenAsItIs) {
  const auto first = created(createCommand(kBindingA));
  const auto second = created(createCommand(kBindingB, "thr_first", 4202));
  bool full = false;
  reopened(ThreadWindowBindingFile(fileURL(), [&full](const std::filesystem::path& path, std::string_view bytes,
                                                      const foundation::AtomicWriteOptions& options)
                                                      -> std::expected<void, foundation::AtomicWriteFailure> {
    if (full) return std::unexpected(foundation::AtomicWriteFailure{
                   foundation::AtomicWriteFailure::Stage::temporaryFileWriteFailed, ENOSPC, path});
    return foundation::writeFileAtomically(path, bytes, options);
  }));
  auto toFirstWindow = reviseCommand(second);
  toFirstWindow.evidence.back() = ThreadWindowBindingEvidence::currentWindowInstance(windowInstance(4299));
  ASSERT_TRUE(await(store_->reviseBinding(reviseCommand(first))));  // the store has written once
  const auto written = await(store_->bindingsForThread(thread())).value();

  full = true;
  EXPECT_FALSE(await(store_->reviseBinding(toFirstWindow)));
  full = false;
  // The same binding at the same next revision, with other evidence: its record is encoded anew.
  auto toAnotherWindow = reviseCommand(second);
  toAnotherWindow.evidence.back() = ThreadWindowBindingEvidence::currentWindowInstance(windowInstance(4300));
  const auto revised = await(store_->reviseBinding(toAnotherWindow));
  ASSERT_TRUE(revised);
  EXPECT_EQ(storedBytes(), encoded(Bindings{written[0], *revised}));
}

TEST_F(BindingStoreTest, AFolderThatCannotBeCreatedFailsTheWriteWhileLookupsAnswerFromTheKeptList) {
  std::filesystem::create_directories(fileURL().parent_path().parent_path());
  foundation::testing::writeTestFile(fileURL().parent_path(), "a file where the folder should be");
  EXPECT_EQ(ofThread(), Bindings{});
  EXPECT_EQ(await(store().createBinding(createCommand(kBindingA))),
            std::unexpected(StoreFailure::Persistence{PersistenceFailure::DirectoryCreationFailed{ENOTDIR}}));
  EXPECT_EQ(ofThread(), Bindings{});
}

TEST_F(BindingStoreTest, AnUnusableFileFailsEveryOperationIsReportedOnceAndIsReadAgainOnceFixed) {
  const std::string corrupt = R"({"bindings":[{"id":{}}],"schemaVersion":3})";
  placeBindingFile(corrupt);
  const StoreFailure decodeFailed = StoreFailure::Persistence{PersistenceFailure::DecodeFailed{}};
  EXPECT_EQ(await(store().bindingsForThread(thread())), std::unexpected(decodeFailed));
  EXPECT_EQ(await(store().createBinding(createCommand(kBindingA))), std::unexpected(decodeFailed));
  EXPECT_EQ(await(store().reviseWindowInstanceEvidence(windowInstance(), editorDescriptor())), std::unexpected(decodeFailed));
  EXPECT_EQ(storedBytes(), corrupt);
  EXPECT_EQ(reported_, std::vector{decodeFailed});

  std::filesystem::remove(fileURL());
  EXPECT_TRUE(await(store().createBinding(createCommand(kBindingA))));
  EXPECT_EQ(reported_.size(), 1u);
}

TEST_F(BindingStoreTest, AnUnreadableFileIsNotReportedAsAProblemOfItsContents) {
  placeBindingFile("{}");
  store_.emplace(io_.get_executor(),
                 ThreadWindowBindingFile(fileURL(), {}, foundation::testing::readFailingWith(
                                                            foundation::FileReadFailure::Kind::openFailed, EACCES)),
                 [this](const StoreFailure& failure) { reported_.push_back(failure); });
  EXPECT_EQ(await(store_->bindingsForThread(thread())),
            std::unexpected(StoreFailure::Persistence{PersistenceFailure::ReadFailed{EACCES}}));
  EXPECT_TRUE(reported_.empty());
}

TEST_F(BindingStoreTest, RecoveringTheSameInstanceTwiceRevisesOnceAndThenWritesNothing) {
  const auto bound = created(createCommand(kBindingA));
  std::atomic<int> writes = 0;
  reopened(countingWrites(writes));
  const ThreadWindowInstanceEvidence recaptured = windowInstance(4201, kLater);

  const auto first = await(store_->reviseWindowInstanceEvidence(recaptured, std::nullopt));
  ASSERT_TRUE(first && first->has_value());
  EXPECT_EQ((*first)->revision, ThreadWindowBindingRevision{1});
  EXPECT_EQ((*first)->evidence.back(), ThreadWindowBindingEvidence::currentWindowInstance(recaptured));
  EXPECT_GE((*first)->updatedAt, bound.updatedAt);
  EXPECT_EQ(writes, 1);

  const auto second = await(store_->reviseWindowInstanceEvidence(recaptured, std::nullopt));
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(writes, 1);

  const auto none = await(store_->reviseWindowInstanceEvidence(windowInstance(9999), std::nullopt));
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
}

TEST_F(BindingStoreTest, ConcurrentCallersAreServedOneAtATime) {
  boost::asio::thread_pool callers(4);
  std::atomic<int> writing = 0;
  std::atomic<bool> overlapped = false;
  const ThreadWindowBindingFile watched(fileURL(), [&](const std::filesystem::path& path, std::string_view bytes,
                                                       const foundation::AtomicWriteOptions& options) {
    if (++writing > 1) overlapped = true;
    auto written = foundation::writeFileAtomically(path, bytes, options);
    --writing;
    return written;
  });
  MacOSThreadWindowBindingStore shared(callers.get_executor(), watched);
  constexpr int kCallers = 16;
  std::vector<std::future<std::expected<ThreadWindowBindingSnapshot, StoreFailure>>> creates;
  for (int index = 0; index < kCallers; ++index) {
    const ThreadWindowBindingID id{foundation::Uuid::random()};
    creates.push_back(foundation::testing::futureOfAwaitable(
        callers.get_executor(), shared.createBinding(createCommand(id, "thr_first", 5000 + index))));
  }
  for (auto& create : creates) EXPECT_TRUE(create.get());

  // Revisions of one binding from the same revision: exactly one wins.
  const auto target =
      foundation::testing::futureOfAwaitable(callers.get_executor(), shared.bindingsForThread(thread())).get()->front();
  std::vector<std::future<std::expected<ThreadWindowBindingSnapshot, StoreFailure>>> revisions;
  for (int index = 0; index < kCallers; ++index) {
    revisions.push_back(
        foundation::testing::futureOfAwaitable(callers.get_executor(), shared.reviseBinding(reviseCommand(target))));
  }
  int accepted = 0;
  for (auto& revision : revisions) {
    auto outcome = revision.get();
    if (outcome) {
      ++accepted;
    } else {
      EXPECT_EQ(outcome.error(), (StoreFailure::RevisionMismatch{target.id, target.revision, ThreadWindowBindingRevision{1}}));
    }
  }
  callers.join();
  EXPECT_EQ(accepted, 1);
  EXPECT_FALSE(overlapped) << "two writes ran at once";

  reopened(bindingFile());
  EXPECT_EQ(ofThread().size(), static_cast<std::size_t>(kCallers));
}

}  // namespace
}  // namespace wayfern
