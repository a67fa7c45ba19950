#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <regex>
#include <set>
#include <string>

#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"
#include "app/browser_integration/turn_source/testing/turn_source_client_run.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
namespace fs = std::filesystem;

class TurnSourceListenerTest : public ::testing::Test {
 protected:
  void SetUp() override { ::chmod(root_.path().c_str(), 0700); }

  std::shared_ptr<MacOSBrowserTurnSourceService> makeService() {
    MacOSBrowserTurnSourceServiceConfiguration configuration;
    configuration.resolver = [](std::string, std::string) -> boost::asio::awaitable<BrowserTurnSourceResolution> {
      co_return BrowserTurnSourceResolution::unavailable("turnNotObserved");
    };
    configuration.generation = generation_;
    configuration.codeIdentity = testing::clientIdentityCheck(manifests_.path(), testing::ClientListing::provider);
    configuration.taskExecutor = io_.get_executor();
    return std::make_shared<MacOSBrowserTurnSourceService>(std::move(configuration));
  }

  static std::size_t entriesIn(const fs::path& directory) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
  }

  foundation::testing::TemporaryDirectory root_;
  foundation::testing::TemporaryDirectory manifests_;
  boost::asio::io_context io_;
  foundation::Uuid generation_ = foundation::Uuid::random();
};

TEST_F(TurnSourceListenerTest, ThePrivateSocketExistsOnlyWhileTheServiceListens) {
  const auto service = makeService();
  const auto endpoint = service->start(root_.path());
  ASSERT_TRUE(endpoint) << endpoint.error().description();

  const fs::path socket = endpoint->socketPath;
  EXPECT_EQ(socket.filename(), "source.sock");
  EXPECT_EQ(socket.parent_path().parent_path(), root_.path());
  EXPECT_TRUE(std::regex_match(socket.parent_path().filename().string(), std::regex("BrowserTurnSource\\.[A-Za-z0-9]{6}")));
  struct stat status {};
  ASSERT_EQ(::lstat(socket.parent_path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700U);
  ASSERT_EQ(::lstat(socket.c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0600U);
  EXPECT_EQ(endpoint->runtimeGeneration, generation_.lowercaseText());
  EXPECT_EQ(endpoint->bridgeSession, foundation::Uuid::parse(endpoint->bridgeSession)->lowercaseText());
  EXPECT_EQ(endpoint->hostNonce, foundation::Uuid::parse(endpoint->hostNonce)->lowercaseText());

  service->stop();
  EXPECT_FALSE(fs::exists(socket.parent_path()));
  EXPECT_EQ(entriesIn(root_.path()), 0U);
}

TEST_F(TurnSourceListenerTest, AParentThatIsNotThisUsersPrivateDirectoryIsRefusedAndNothingIsMade) {
  const auto invalid = BrowserTurnSourceFailure::of(BrowserTurnSourceFailureCase::productRootIdentityInvalid);
  const auto opened = root_.path() / "opened";
  fs::create_directory(opened);
  ::chmod(opened.c_str(), 0755);
  const auto sticky = root_.path() / "sticky";
  fs::create_directory(sticky);
  ::chmod(sticky.c_str(), 01700);
  const auto real = root_.path() / "real";
  fs::create_directory(real);
  ::chmod(real.c_str(), 0700);
  const auto linked = root_.path() / "linked";
  fs::create_directory_symlink(real, linked);
  const auto foreign = root_.path() / "foreign";
  fs::create_directory(foreign);
  ::chmod(foreign.c_str(), 0700);
  const bool canGiveAway = ::chown(foreign.c_str(), 65534, 65534) == 0;
  const auto file = root_.path() / "file";
  { std::ofstream(file) << "x"; }
  ::chmod(file.c_str(), 0700);

  for (const auto& parent : {opened, sticky, linked, file, root_.path() / "missing"}) {
    SCOPED_TRACE(parent.string());
    EXPECT_EQ(makeService()->start(parent), std::unexpected(invalid));
  }
  EXPECT_EQ(entriesIn(real), 0U);
  EXPECT_EQ(entriesIn(opened), 0U);
  if (canGiveAway) {
    EXPECT_EQ(makeService()->start(foreign), std::unexpected(invalid));
  }
}

TEST_F(TurnSourceListenerTest, ASocketPathLongerThanTheAddressFieldIsServedToTheClient) {
  const auto parent = root_.path() / std::string(120, 'p');
  fs::create_directory(parent);
  ::chmod(parent.c_str(), 0700);
  const auto service = makeService();
  const auto endpoint = service->start(parent);
  ASSERT_TRUE(endpoint);
  EXPECT_GT(endpoint->socketPath.size(), 108U);
  const auto lines = testing::runTurnSourceClient(endpoint->socketPath, endpoint->hostNonce, {"hello", "read"});
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.at(0).rfind("frame ", 0), 0U) << lines.at(0);
  service->stop();
  EXPECT_EQ(entriesIn(parent), 0U);
}

TEST_F(TurnSourceListenerTest, ASecondStartIsRefusedWhileTheFirstEndpointServes) {
  const auto service = makeService();
  const auto first = service->start(root_.path());
  ASSERT_TRUE(first);
  EXPECT_EQ(service->start(root_.path()),
            std::unexpected(BrowserTurnSourceFailure::of(BrowserTurnSourceFailureCase::alreadyStarted)));
  const auto lines = testing::runTurnSourceClient(first->socketPath, first->hostNonce, {"hello", "read"});
  EXPECT_EQ(lines.at(0).rfind("frame ", 0), 0U);
  service->stop();
}

TEST_F(TurnSourceListenerTest, StopDropsThePreparationsAndANewStartBeginsAfresh) {
  const auto service = makeService();
  service->stop();  // never started: returns at once

  const BrowserTurnSource source{"6f1c2a34-9b7e-4d10-8c55-0a1b2c3d4e5f", 4194307, 4242, "Chromium", "chromium"};
  EXPECT_FALSE(service->beginPreparation(source));
  const auto first = service->start(root_.path());
  ASSERT_TRUE(first);
  ASSERT_TRUE(service->beginPreparation(source));
  service->stop();
  EXPECT_FALSE(service->pendingPreparation(source));
  EXPECT_FALSE(service->beginPreparation(source));

  const auto second = service->start(root_.path());
  ASSERT_TRUE(second);
  EXPECT_NE(second->socketPath, first->socketPath);
  EXPECT_NE(second->hostNonce, first->hostNonce);
  EXPECT_EQ(second->runtimeGeneration, first->runtimeGeneration);
  EXPECT_EQ(second->bridgeSession, first->bridgeSession);
  EXPECT_FALSE(service->pendingPreparation(source));
  EXPECT_TRUE(service->beginPreparation(source));
  service->stop();
}

TEST_F(TurnSourceListenerTest, StopCutsOffAClientStoppedInTheMiddleOfAFrame) {
  const auto service = makeService();
  const auto endpoint = service->start(root_.path());
  ASSERT_TRUE(endpoint);
  // Half a header, then a wait for an answer that never comes: the exchange waits in its read.
  auto client = std::async(std::launch::async, [&] {
    return testing::runTurnSourceClient(endpoint->socketPath, endpoint->hostNonce, {"send-hex", "0000", "read"});
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto stopping = std::chrono::steady_clock::now();
  service->stop();
  // Woken by the connection's shutdown, not by the 3-second receive time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(1000));
  EXPECT_EQ(client.get(), (std::vector<std::string>{"closed", "received 0"}));
  EXPECT_FALSE(fs::exists(fs::path(endpoint->socketPath).parent_path()));
}

// The descriptor of this process that is the listening socket bound at `path`, found through /proc.
int listeningDescriptorOf(const std::string& path) {
  std::ifstream table("/proc/net/unix");
  std::string line;
  // The table is the whole system's: a short name through a directory can be another process's too.
  std::set<std::string> inodes;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string field;
    std::string inode;
    for (int index = 0; index < 7 && fields >> field; ++index) inode = field;
    // The eighth field is the name bound: the path, or its short form through its directory.
    if (fields >> field && foundation::isBoundNameOf(field, path)) inodes.insert("socket:[" + inode + "]");
  }
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (inodes.contains(fs::read_symlink(entry.path(), error).string())) {
      return std::stoi(entry.path().filename().string());
    }
  }
  return -1;
}

TEST_F(TurnSourceListenerTest, AListenerEndedByAnErrorRemovesItsSocketAndANewStartServesAgain) {
  const auto service = makeService();
  const auto first = service->start(root_.path());
  ASSERT_TRUE(first);
  const int listening = listeningDescriptorOf(first->socketPath);
  ASSERT_GE(listening, 0);
  // The listener's descriptor turned into something that is no socket: its accept fails with an error
  // the listener does not survive.
  const foundation::UniqueDescriptor nothing(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::dup2(nothing.get(), listening), listening);
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (fs::exists(fs::path(first->socketPath).parent_path()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(fs::exists(fs::path(first->socketPath).parent_path()));

  const auto second = service->start(root_.path());
  ASSERT_TRUE(second) << second.error().description();
  const auto lines = testing::runTurnSourceClient(second->socketPath, second->hostNonce, {"hello", "read"});
  EXPECT_EQ(lines.at(0).rfind("frame ", 0), 0U);
  service->stop();
}

}  // namespace
}  // namespace wayfern
