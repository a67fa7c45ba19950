#include "app/conversation/first_message/turn_costs/macos_conversation_turn_cost_snapshot_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_coding.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/failing_files.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using StoreFailure = ConversationTurnCostSnapshotStoreFailure;
using foundation::testing::permissionBits;
using foundation::testing::readTestFile;
using foundation::testing::writeTestFile;

ConversationTurnCostSnapshot costSnapshot(std::string_view thread, std::string_view turn, std::int64_t llmCost = 3) {
  ConversationTurnCostPresentationSnapshot presentation;
  presentation.routeID = "route";
  presentation.model = "model";
  presentation.modelDisplayName = "Model";
  presentation.pricingRevision = "2026-01";
  presentation.llmCallCount = 1;
  presentation.inputTokens = 10;
  presentation.outputTokens = 5;
  presentation.llmCostCNYMicrounits = llmCost;
  presentation.totalCostCNYMicrounits = llmCost;
  presentation.cnyMicrounitsPerUSD = 7'100'000;
  return {testing::thread(thread), testing::turn(turn), std::move(presentation)};
}

std::string payloadText(std::int64_t version, const std::vector<ConversationTurnCostSnapshot>& snapshots) {
  return foundation::writeJson(foundation::JsonObject{{"schemaVersion", version},
                                                      {"snapshots", foundation::toJSON(snapshots)}})
      .value();
}

ino_t inodeOf(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class TurnCostSnapshotStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path directory() const { return temporary_.path() / "Support" / "TurnCosts"; }
  std::filesystem::path file() const { return directory() / "turn-costs.json"; }

  std::shared_ptr<MacOSConversationTurnCostSnapshotStore> makeStore(std::optional<foundation::AtomicFileWriter> writer = {}) {
    return writer ? std::make_shared<MacOSConversationTurnCostSnapshotStore>(io_.get_executor(), file(), blocking_, *writer)
                  : std::make_shared<MacOSConversationTurnCostSnapshotStore>(io_.get_executor(), file(), blocking_);
  }

  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    return foundation::testing::waitOnIoContext(io_, boost::asio::co_spawn(io_, std::move(operation), boost::asio::use_future),
                                                20s, "the turn-cost store");
  }

  // A private directory holding `text` as the store's file.
  void plantFile(std::string_view text) {
    std::filesystem::create_directories(directory());
    std::filesystem::permissions(temporary_.path() / "Support", std::filesystem::perms::owner_all);
    std::filesystem::permissions(directory(), std::filesystem::perms::owner_all);
    writeTestFile(file(), text);
    std::filesystem::permissions(file(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  foundation::testing::TemporaryDirectory temporary_;
  boost::asio::io_context io_;
  // The store's file work runs on the pool meanwhile; the context must not stop for want of work.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning_{io_.get_executor()};
  foundation::BlockingExecutor blocking_{1};
};

TEST_F(TurnCostSnapshotStoreTest, WithoutAFileAnswersNothingAndTheFirstCommitWritesAPrivateSortedFile) {
  auto store = makeStore();
  auto none = run(store->snapshotsForThread(testing::thread("t1")));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(permissionBits(directory()), 0700);
  EXPECT_FALSE(std::filesystem::exists(file()));

  auto firstCommit = run(store->commitSnapshot(costSnapshot("t2", "a")));
  ASSERT_TRUE(firstCommit) << firstCommit.error().code();
  ASSERT_TRUE(run(store->commitSnapshot(costSnapshot("t1", "b"))));
  ASSERT_TRUE(run(store->commitSnapshot(costSnapshot("t1", "a"))));
  EXPECT_EQ(permissionBits(file()), 0600);
  EXPECT_EQ(readTestFile(file()), payloadText(1, {costSnapshot("t1", "a"), costSnapshot("t1", "b"), costSnapshot("t2", "a")}));

  // A new store reads what the first one wrote.
  auto reread = run(makeStore()->snapshotsForThread(testing::thread("t1")));
  ASSERT_TRUE(reread);
  EXPECT_EQ(*reread, (std::vector{costSnapshot("t1", "a"), costSnapshot("t1", "b")}));
}

TEST_F(TurnCostSnapshotStoreTest, TheSameSnapshotTwiceWritesOnceAndAChangedOneConflicts) {
  auto store = makeStore();
  ASSERT_TRUE(run(store->commitSnapshot(costSnapshot("t1", "a"))));
  const auto written = inodeOf(file());
  const auto text = readTestFile(file());
  EXPECT_TRUE(run(store->commitSnapshot(costSnapshot("t1", "a"))));
  EXPECT_EQ(inodeOf(file()), written) << "an unchanged snapshot rewrote the file";

  auto conflict = run(store->commitSnapshot(costSnapshot("t1", "a", 4)));
  ASSERT_FALSE(conflict);
  EXPECT_EQ(conflict.error().code(), "conflictingSnapshot");
  EXPECT_EQ(readTestFile(file()), text);
}

TEST_F(TurnCostSnapshotStoreTest, AThreadKeepsAtMost4096Snapshots) {
  std::vector<ConversationTurnCostSnapshot> full;
  for (int index = 0; index < 4'096; ++index) full.push_back(costSnapshot("t1", "turn-" + std::to_string(10'000 + index)));
  plantFile(payloadText(1, full));
  auto store = makeStore();
  auto refused = run(store->commitSnapshot(costSnapshot("t1", "turn-99999")));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            (StoreFailure{StoreFailure::Validation{{ConversationTurnCostSnapshotValidationFailure::Case::threadSnapshotLimitExceeded,
                                          4'096, 4'097}}}));
  EXPECT_TRUE(run(store->commitSnapshot(costSnapshot("t2", "a")))) << "another thread still has room";
}

TEST_F(TurnCostSnapshotStoreTest, ADirectoryOthersMayEnterIsRefusedButTheCacheDoesNotLookAgain) {
  auto cached = makeStore();
  ASSERT_TRUE(run(cached->commitSnapshot(costSnapshot("t1", "a"))));
  std::filesystem::permissions(directory(), static_cast<std::filesystem::perms>(0755));

  const StoreFailure insecure{StoreFailure::InsecurePermissions{0755}};
  auto fresh = makeStore();
  EXPECT_EQ(run(fresh->snapshotsForThread(testing::thread("t1"))).error(), insecure);
  EXPECT_EQ(run(fresh->commitSnapshot(costSnapshot("t1", "b"))).error(), insecure);
  EXPECT_TRUE(run(cached->snapshotsForThread(testing::thread("t1"))));
  EXPECT_EQ(run(cached->commitSnapshot(costSnapshot("t1", "b"))).error(), insecure) << "every write checks again";
}

TEST_F(TurnCostSnapshotStoreTest, FilesThatAreNotOursOrNotPlainAreRefused) {
  plantFile(payloadText(1, {costSnapshot("t1", "a")}));
  const auto privateCopy = temporary_.path() / "elsewhere.json";
  std::filesystem::copy_file(file(), privateCopy);

  struct Case {
    const char* name;
    std::function<void()> plant;
    std::uint16_t mode;
  };
  const Case cases[] = {
      {"readable by others", [&] { std::filesystem::permissions(file(), static_cast<std::filesystem::perms>(0644)); }, 0644},
      {"symbolic link to a private file",
       [&] {
         std::filesystem::remove(file());
         std::filesystem::create_symlink(privateCopy, file());
       },
       0777},
      {"owned by another user",
       [&] {
         ASSERT_EQ(::geteuid(), 0u) << "changing a file's owner needs the superuser";
         ASSERT_EQ(::chown(file().c_str(), 65534, 65534), 0);
       },
       0600},
  };
  for (const auto& example : cases) {
    plantFile(payloadText(1, {costSnapshot("t1", "a")}));
    example.plant();
    auto refused = run(makeStore()->snapshotsForThread(testing::thread("t1")));
    ASSERT_FALSE(refused) << example.name;
    EXPECT_EQ(refused.error(), (StoreFailure{StoreFailure::InsecurePermissions{example.mode}})) << example.name;
    std::filesystem::remove(file());
  }
}

TEST_F(TurnCostSnapshotStoreTest, UnreadableFilesFailWithTheirReason) {
  plantFile(payloadText(2, {costSnapshot("t1", "a")}));
  EXPECT_EQ(run(makeStore()->snapshotsForThread(testing::thread("t1"))).error(),
            (StoreFailure{StoreFailure::UnsupportedSchemaVersion{2}}));

  plantFile(R"({"schemaVersion":1,"snapshots":[{"threadId":"","turnId":"a","presentation":{}}]})");
  EXPECT_EQ(run(makeStore()->snapshotsForThread(testing::thread("t1"))).error(), (StoreFailure{StoreFailure::PayloadDecodingFailed{}}));

  plantFile("");
  ASSERT_EQ(::truncate(file().c_str(), 67'108'865), 0);
  EXPECT_EQ(run(makeStore()->snapshotsForThread(testing::thread("t1"))).error(),
            (StoreFailure{StoreFailure::FileTooLarge{67'108'864, 67'108'865}}));
}

TEST_F(TurnCostSnapshotStoreTest, AFailedWriteLeavesTheFileAndReadsItAgainNextTime) {
  ASSERT_TRUE(run(makeStore()->commitSnapshot(costSnapshot("t1", "a"))));
  auto store = makeStore(foundation::testing::writeFailingWith(foundation::AtomicWriteFailure::Stage::atomicReplaceFailed, EXDEV));
  EXPECT_EQ(run(store->commitSnapshot(costSnapshot("t1", "b"))).error(), (StoreFailure{StoreFailure::AtomicReplaceFailed{EXDEV}}));

  // Someone else's write since then is what the store answers next.
  plantFile(payloadText(1, {costSnapshot("t1", "a"), costSnapshot("t1", "c")}));
  auto reread = run(store->snapshotsForThread(testing::thread("t1")));
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->size(), 2u);
}

}  // namespace
}  // namespace wayfern
