#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <csignal>
#include <functional>
#include <thread>

#include "app/feedback_telemetry/updates/linux_update_engine.hpp"
#include "app/feedback_telemetry/updates/macos_application_updater.hpp"
#include "app/feedback_telemetry/updates/update_test_fixtures.hpp"
#include "app/feedback_telemetry/updates/user_driver/recording_standard_update_user_driver.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/update_feed_host/update_feed_host.hpp"
#include "stand_ins/update_feed_host/update_feed_signer.hpp"

namespace wayfern {
namespace {

using namespace update_testing;

// The whole road from a fixture install: the signed feed offers build 101, the engine stages it without
// a word, and the install request swaps it in and relaunches it once the old process has ended.
TEST(ApplicationUpdateEndToEnd, AnUpdateIsDownloadedVerifiedSwappedAndRelaunchedFromAFixtureTree) {
  foundation::testing::TemporaryDirectory scratch;
  const UpdateInstallTree tree{.root = scratch.path() / "apps" / "Corvane Talvo", .executable = kProgram};
  writeProgram(tree.root / kProgram, "echo old");
  const auto key = stand_ins::FeedSigningKey::generate();
  stand_ins::UpdateFeedHost host;
  const std::string archive = packedNewBuild(scratch.path());
  host.serveBody("/archives/talvo-101.tar.gz", archive);
  host.serveBody("/feed.xml",
                 stand_ins::signedFeed(stand_ins::feedDocument({{.build = "101",
                                                                 .displayVersion = "1.101",
                                                                 .enclosureURL = host.url("/archives/talvo-101.tar.gz"),
                                                                 .archiveSignature = key.signBase64(archive),
                                                                 .length = static_cast<std::int64_t>(archive.size())}}),
                                       key));
  const UpdateTransport transport{.trust = {.certificateAuthorityFile = stand_ins::testCaCertificate()},
                                  .connectTo = host.connectTo()};
  auto oldProcess = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/sleep"), {"30"}, {});
  ASSERT_TRUE(oldProcess.has_value());

  platform::http::HttpTransferThread transfers;
  boost::asio::io_context main;
  auto engine = std::make_shared<LinuxUpdateEngine>(
      LinuxUpdateEngineSettings{.tree = tree,
                                .packages = {.systemPrefixes = {}, .packageListDirectory = scratch.path() / "dpkg"},
                                .publicKey = key.publicKey(),
                                .cacheDirectory = scratch.path() / "cache",
                                .relaunchHelper = foundation::testing::buildPath("CT_RELAUNCH_HELPER"),
                                .transport = transport},
      transfers.multi(), oldProcess->processID());
  int quits = 0;
  auto window = std::make_shared<RecordingStandardUpdateUserDriver>();
  std::vector<WayfernUpdateEvent> events;
  // One launch of the running build: its updater over the same install tree and caches.
  const auto launch = [&] {
    auto made = MacOSApplicationUpdater::create({.feedURL = host.url("/feed.xml"),
                                                 .publicKeyBase64 = key.publicKeyBase64(),
                                                 .build = "100",
                                                 .systemVersion = "12.5.0",
                                                 .transport = transport},
                                                {.mainExecutor = main.get_executor(),
                                                 .transfers = &transfers.multi(),
                                                 .engine = engine,
                                                 .standardUserDriver = window,
                                                 .quitForRelaunch = [&] { ++quits; }});
    made->setEventHandler([&](const WayfernUpdateEvent& event) { events.push_back(event); });
    made->start();
    return made;
  };
  // Runs the main executor until `done` holds.
  const auto settle = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    do main.run_for(5ms);
    while (!done() && std::chrono::steady_clock::now() < deadline);
  };
  const WayfernUpdateEvent offered{WayfernUpdateEvent::available{{"1.101", "101"}}};
  const auto archiveRequests = [&] {
    return std::ranges::count_if(host.requests(),
                                 [](const auto& request) { return request.target == "/archives/talvo-101.tar.gz"; });
  };

  auto updater = launch();
  settle([&] { return fs::exists(scratch.path() / "cache" / "101.staged"); });
  main.run_for(50ms);
  ASSERT_EQ(events.back(), offered);
  EXPECT_EQ(readFile(tree.root / kProgram), "#!/bin/sh\necho old\n") << "staged, not yet installed";
  EXPECT_TRUE(fs::exists(stagingPathFor(tree, "101") / kProgram));
  EXPECT_TRUE(window->shown.empty()) << "staged in the background, without a window";

  // The next launch finds the build staged and offers it without fetching it again.
  updater.reset();
  events.clear();
  updater = launch();
  settle([&] { return !events.empty() && events.back() == offered; });
  main.run_for(50ms);
  EXPECT_EQ(archiveRequests(), 1);
  EXPECT_TRUE(window->shown.empty());

  ASSERT_TRUE(updater->installAvailableUpdate().has_value());
  settle([&] { return quits > 0; });
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(window->shown, (std::vector<std::string>{"installing", "installed"}));
  EXPECT_NE(readFile(tree.root / kProgram).find("build 101 started"), std::string::npos);
  EXPECT_FALSE(fs::exists(tree.root / "relaunched")) << "the new build started before the old one ended";
  expectRelaunchAfterTheEndOf(*oldProcess, tree);
}

}  // namespace
}  // namespace wayfern
