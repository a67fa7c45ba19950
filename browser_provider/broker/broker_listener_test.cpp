#include "browser_provider/broker/broker_listener.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {
namespace {

namespace fs = std::filesystem;

class BrokerListenerCreation : public ::testing::Test {
 protected:
  foundation::testing::TemporaryDirectory root;
  fs::path directory = root.path() / "generation";
  std::string socketPath = (directory / "broker.sock").string();
  void SetUp() override { ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0); }
};

// A socket file whose broker has gone, as a crashed broker leaves it.
void leaveStaleSocket(const std::string& path) {
  const auto stale = createBrokerListener(path);
  ASSERT_TRUE(stale);
  ::close(*stale);
}

TEST_F(BrokerListenerCreation, AStaleSocketIsReplacedByASocketOfMode0600) {
  leaveStaleSocket(socketPath);
  ASSERT_EQ(::chmod(socketPath.c_str(), 0644), 0);
  const auto listener = createBrokerListener(socketPath);
  ASSERT_TRUE(listener) << listener.error().code();
  struct stat status{};
  ASSERT_EQ(::lstat(socketPath.c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  ::close(*listener);
}

TEST_F(BrokerListenerCreation, RefusalsLeaveTheStaleFileAlone) {
  const auto parentInvalid = [&] {
    return BrowserProgramFailure::discoveryDirectoryInvalid(directory.string(), "broker-parent-invalid");
  };
  const fs::path elsewhere = root.path() / "elsewhere";
  const struct {
    const char* what;
    std::function<void()> prepare;
    std::function<BrowserProgramFailure()> failure;
  } cases[] = {
      {"directory 0755", [&] { ::chmod(directory.c_str(), 0755); }, parentInvalid},
      {"directory 0770", [&] { ::chmod(directory.c_str(), 0770); }, parentInvalid},
      {"directory a link to a private directory",
       [&] {
         fs::rename(directory, elsewhere);
         fs::create_directory_symlink(elsewhere, directory);
       },
       parentInvalid},
  };
  for (const auto& c : cases) {
    c.prepare();
    std::ofstream(socketPath) << "stale";
    EXPECT_EQ(createBrokerListener(socketPath).error(), c.failure()) << c.what;
    EXPECT_TRUE(fs::exists(socketPath)) << c.what << ": nothing is removed before the directory passes";
    fs::remove(socketPath);
    if (fs::is_symlink(directory)) {
      fs::remove(directory);
      fs::rename(elsewhere, directory);
    }
    ::chmod(directory.c_str(), 0700);
  }
}

TEST_F(BrokerListenerCreation, ListensAtAPathLongerThanTheAddressFieldAndRefusesWhatNoAddressNames) {
  const auto deep = directory / std::string(120, 'd');
  ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  const std::string longPath = (deep / "broker.sock").string();
  const auto listener = createBrokerListener(longPath);
  ASSERT_TRUE(listener) << listener.error().code();
  const foundation::UniqueDescriptor client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  EXPECT_EQ(foundation::connectUnixSocket(client.get(), longPath), 0);
  ::close(*listener);

  const std::string fileNameTooLong = (directory / std::string(100, 's')).string();
  EXPECT_EQ(createBrokerListener(fileNameTooLong).error(), BrowserProgramFailure::socketPathInvalid(fileNameTooLong));
  EXPECT_EQ(createBrokerListener("").error(), BrowserProgramFailure::socketPathInvalid(""));
  const auto missing = (root.path() / "missing" / "broker.sock").string();
  EXPECT_EQ(createBrokerListener(missing).error(),
            BrowserProgramFailure::discoveryDirectoryInvalid((root.path() / "missing").string(), "broker-parent-invalid"));
}

TEST_F(BrokerListenerCreation, AFileThatIsNoSocketIsNeitherReplacedNorRemoved) {
  const struct {
    const char* what;
    std::function<void()> place;
  } cases[] = {
      {"regular file", [&] { std::ofstream(socketPath) << "the user's"; }},
      {"directory", [&] { fs::create_directory(socketPath); }},
  };
  for (const auto& c : cases) {
    c.place();
    const auto failed = createBrokerListener(socketPath);
    ASSERT_FALSE(failed) << c.what;
    EXPECT_EQ(failed.error(), BrowserProgramFailure::socketOperationFailed("broker-bind", EADDRINUSE)) << c.what;
    EXPECT_TRUE(fs::exists(socketPath)) << c.what;
    fs::remove(socketPath);
  }
}

}  // namespace
}  // namespace browser_provider
