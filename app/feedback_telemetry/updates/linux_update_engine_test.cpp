#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/feedback_telemetry/updates/linux_update_engine.hpp"
#include "app/feedback_telemetry/updates/update_test_fixtures.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/update_feed_host/update_feed_host.hpp"
#include "stand_ins/update_feed_host/update_feed_signer.hpp"

namespace wayfern {
namespace {

using namespace update_testing;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class LinuxUpdateEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeProgram(tree.root / kProgram, "echo old");
    archive = packedNewBuild(scratch.path());
    host.serveBody("/archives/talvo-101.tar.gz", archive);
  }

  LinuxUpdateEngineSettings settings() {
    return {.tree = tree,
            .packages = {.systemPrefixes = {scratch.path() / "usr"}, .packageListDirectory = scratch.path() / "dpkg"},
            .publicKey = key.publicKey(),
            .cacheDirectory = scratch.path() / "cache",
            .relaunchHelper = foundation::testing::buildPath("CT_RELAUNCH_HELPER"),
            .transport = {.trust = {.certificateAuthorityFile = stand_ins::testCaCertificate()},
                          .connectTo = host.connectTo()}};
  }

  UpdateFeedRelease release(std::string signature, std::optional<std::string> length = std::nullopt) {
    return {.displayVersion = "1.101",
            .build = "101",
            .enclosure = {.url = host.url("/archives/talvo-101.tar.gz"),
                          .length = length.value_or(std::to_string(archive.size())),
                          .archiveSignature = std::move(signature)}};
  }

  // Downloads and unpacks as the update session does.
  std::expected<void, UpdateEngineError> stage(LinuxUpdateEngine& engine, const UpdateFeedRelease& offered) {
    boost::asio::io_context io;
    auto staged = foundation::testing::futureOfAwaitable(
        io.get_executor(),
        [](LinuxUpdateEngine& steps,
           UpdateFeedRelease release) -> boost::asio::awaitable<std::expected<void, UpdateEngineError>> {
          auto bytes = co_await steps.download(release);
          if (!bytes) co_return std::unexpected(bytes.error());
          co_return co_await steps.unpack(release, std::move(*bytes));
        }(engine, offered));
    io.run_for(30s);
    return staged.get();
  }

  foundation::testing::TemporaryDirectory scratch;
  UpdateInstallTree tree{.root = scratch.path() / "apps" / "Corvane Talvo", .executable = kProgram};
  stand_ins::FeedSigningKey key = stand_ins::FeedSigningKey::generate();
  stand_ins::UpdateFeedHost host;
  platform::http::HttpTransferThread transfers;
  std::string archive;
};

TEST_F(LinuxUpdateEngineTest, DownloadsVerifiesSwapsAndRelaunchesOnceTheOldProcessHasEnded) {
  auto oldProcess = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/sleep"), {"30"}, {});
  ASSERT_TRUE(oldProcess.has_value());
  LinuxUpdateEngine engine(settings(), transfers.multi(), oldProcess->processID());
  const auto offered = release(key.signBase64(archive));
  // A tree left beside the package by an unpacking cut short is not taken for a staged one.
  writeProgram(stagingPathFor(tree, "101") / kProgram, "echo half unpacked");
  EXPECT_FALSE(engine.isStaged(offered));
  const auto staged = stage(engine, offered);
  ASSERT_TRUE(staged.has_value()) << staged.error().message;
  EXPECT_TRUE(fs::exists(stagingPathFor(tree, "101") / kProgram));
  EXPECT_TRUE(engine.isStaged(offered));
  EXPECT_FALSE(engine.isStaged(release(key.signBase64(archive + " "))))
      << "the same build from another archive is fetched again";
  EXPECT_EQ(readFile(tree.root / kProgram), "#!/bin/sh\necho old\n");

  const auto installed = engine.installAndRelaunch(offered);
  ASSERT_TRUE(installed.has_value()) << installed.error().message;
  EXPECT_FALSE(engine.isStaged(offered));
  EXPECT_NE(readFile(tree.root / kProgram).find("build 101 started"), std::string::npos);
  EXPECT_TRUE(fs::exists(previousTreePath(tree) / kProgram));
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(tree.root / "relaunched")) << "started before the old process ended";

  expectRelaunchAfterTheEndOf(*oldProcess, tree);
}

TEST_F(LinuxUpdateEngineTest, RefusesAnArchiveThatIsNotTheOneTheFeedSigned) {
  LinuxUpdateEngine engine(settings(), transfers.multi());
  const stand_ins::FeedSigningKey otherKey = stand_ins::FeedSigningKey::generate();
  struct Row {
    const char* name;
    UpdateFeedRelease offered;
    std::int64_t code;
  } rows[] = {
      {"signed with another key", release(otherKey.signBase64(archive)), UpdateEngineError::kArchiveRejected},
      {"shorter than the feed says", release(key.signBase64(archive), std::to_string(archive.size() + 1)),
       UpdateEngineError::kArchiveRejected},
      {"longer than the feed says", release(key.signBase64(archive), std::to_string(archive.size() - 1)),
       UpdateEngineError::kArchiveRejected},
      {"no length", release(key.signBase64(archive), ""), UpdateEngineError::kArchiveRejected},
  };
  for (const Row& row : rows) {
    const auto staged = stage(engine, row.offered);
    ASSERT_FALSE(staged.has_value()) << row.name;
    EXPECT_EQ(staged.error().code, row.code) << row.name << ": " << staged.error().message;
    EXPECT_FALSE(fs::exists(stagingPathFor(tree, "101"))) << row.name;
  }
  UpdateFeedRelease missing = release(key.signBase64(archive));
  missing.enclosure.url = host.url("/archives/gone.tar.gz");
  EXPECT_EQ(stage(engine, missing).error().code, UpdateEngineError::kDownloadFailed);
  UpdateFeedRelease climbing = release(key.signBase64(archive));
  climbing.build = "../101";
  EXPECT_EQ(stage(engine, climbing).error().code, UpdateEngineError::kArchiveRejected);
}

TEST_F(LinuxUpdateEngineTest, ATreeOfThePackageManagerOrNotWritableIsNotReplaced) {
  const fs::path systemTree = scratch.path() / "usr" / "lib" / "Corvane Talvo";
  writeProgram(systemTree / kProgram, "echo system");
  auto underPrefix = settings();
  underPrefix.tree.root = systemTree;
  auto refused = checkReplaceable(underPrefix.tree, underPrefix.packages);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, UpdateEngineError::kTreeManagedByPackages);
  EXPECT_TRUE(refused.error().recoverySuggestion.has_value());

  fs::create_directories(scratch.path() / "dpkg");
  std::ofstream(scratch.path() / "dpkg" / "corvane-talvo.list") << "/.\n" << (tree.root / kProgram).string() << "\n";
  refused = checkReplaceable(tree, settings().packages);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, UpdateEngineError::kTreeManagedByPackages);
  fs::remove(scratch.path() / "dpkg" / "corvane-talvo.list");
  EXPECT_TRUE(checkReplaceable(tree, settings().packages).has_value());

  // Root may write into a read-only folder, so there the tree is made another user's instead.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(tree.root.c_str(), 65534, 65534), 0);
  } else {
    fs::permissions(tree.root.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  }
  const auto notOurs = checkReplaceable(tree, settings().packages);
  fs::permissions(tree.root.parent_path(), fs::perms::owner_all);
  ASSERT_FALSE(notOurs.has_value());
  EXPECT_EQ(notOurs.error().code, UpdateEngineError::kTreeNotWritable);
  EXPECT_TRUE(notOurs.error().recoverySuggestion.has_value());
}

TEST_F(LinuxUpdateEngineTest, ASwapThatFailsMidwayPutsTheRunningBuildBack) {
  LinuxUpdateEngine engine(settings(), transfers.multi());
  ASSERT_TRUE(stage(engine, release(key.signBase64(archive))).has_value());
  const fs::path staged = stagingPathFor(tree, "101");
  int moves = 0;
  const auto failing = [&](const fs::path& from, const fs::path& to) {
    return ++moves == 2 ? EXDEV : renamePath(from, to);
  };
  const auto swapped = swapInStagedTree(tree, staged, failing);
  ASSERT_FALSE(swapped.has_value());
  EXPECT_EQ(swapped.error().code, UpdateEngineError::kSwapFailed);
  EXPECT_NE(swapped.error().message.find("put back"), std::string::npos) << swapped.error().message;
  EXPECT_EQ(readFile(tree.root / kProgram), "#!/bin/sh\necho old\n");
  EXPECT_TRUE(fs::exists(staged / kProgram));
  EXPECT_FALSE(fs::exists(previousTreePath(tree)));
}

}  // namespace
}  // namespace wayfern
