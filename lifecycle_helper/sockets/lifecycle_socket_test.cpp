#include "lifecycle_helper/sockets/lifecycle_socket.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/testing/temporary_directory.hpp"
#include "lifecycle_helper/sockets/socket_address.hpp"
#include "lifecycle_helper/sockets/socket_directory.hpp"

namespace lifecycle_helper {
namespace {

namespace fs = std::filesystem;
using foundation::testing::TemporaryDirectory;

Configuration at(const fs::path& socket, std::int64_t timeout = 1000) {
  Configuration configuration;
  configuration.socket = socket.string();
  configuration.timeout = timeout;
  return configuration;
}

std::string outcome(const lifecycle_protocol::Result<foundation::UniqueDescriptor>& opened) {
  return opened ? "open" : opened.error().code;
}

void expectHelperDescriptorFlags(int descriptor) {
  EXPECT_EQ(::fcntl(descriptor, F_GETFD), FD_CLOEXEC);
  EXPECT_EQ(::fcntl(descriptor, F_GETFL) & ~O_ACCMODE, O_NONBLOCK);
}

TEST(SocketDirectory, AdmitsOnlyAPrivateDirectoryOfThisUser) {
  TemporaryDirectory temporary;
  const fs::path root = temporary.path();
  const struct {
    std::string name;
    std::function<fs::path()> make;
    bool admitted;
  } cases[] = {
      {"a 0700 directory", [&] { return root; }, true},
      {"set-id and sticky bits are not looked at",
       [&] {
         fs::create_directory(root / "sticky");
         ::chmod((root / "sticky").c_str(), 07700);
         return root / "sticky";
       },
       true},
      {"mode 0750",
       [&] {
         fs::create_directory(root / "group");
         ::chmod((root / "group").c_str(), 0750);
         return root / "group";
       },
       false},
      {"a link to a private directory",
       [&] {
         fs::create_directory_symlink(root, root / "link");
         return root / "link";
       },
       false},
      {"a file of mode 0700",
       [&] {
         foundation::testing::writeTestFile(root / "file", "x");
         ::chmod((root / "file").c_str(), 0700);
         return root / "file";
       },
       false},
      {"nothing", [&] { return root / "missing"; }, false},
      {"another user's",
       [&] {
         fs::create_directory(root / "theirs");
         ::chmod((root / "theirs").c_str(), 0700);
         if (::geteuid() == 0) {
           EXPECT_EQ(::chown((root / "theirs").c_str(), 65534, 65534), 0);
         }
         return ::geteuid() == 0 ? root / "theirs" : root / "missing";
       },
       false},
  };
  for (const auto& testCase : cases) {
    const auto checked = checkSocketDirectory(testCase.make().string());
    EXPECT_EQ(checked.has_value(), testCase.admitted) << testCase.name;
    if (!checked) {
      EXPECT_EQ(checked.error().code, "socketDirectoryInvalid") << testCase.name;
    }
  }
}

TEST(LifecycleSocket, ListensAndConnectsAtAPathLongerThanTheAddressField) {
  TemporaryDirectory temporary;
  const fs::path deep = temporary.path() / std::string(120, 'd');
  ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  const fs::path path = deep / "s.sock";
  auto listener = openLifecycleSocket(at(path), SocketRole::listener);
  ASSERT_TRUE(listener) << listener.error().code;
  EXPECT_EQ(foundation::testing::permissionBits(path), 0600u);
  auto client = openLifecycleSocket(at(path), SocketRole::client);
  EXPECT_TRUE(client) << client.error().code;
  EXPECT_EQ(outcome(openLifecycleSocket(at(deep / std::string(100, 'n')), SocketRole::listener)), "socketPathTooLong");
}

TEST(LifecycleSocket, ListensPrivatelyAndConnectsWithinItsTimeOut) {
  TemporaryDirectory temporary;
  const fs::path path = temporary.path() / "s.sock";
  auto listener = openLifecycleSocket(at(path), SocketRole::listener);
  ASSERT_TRUE(listener) << listener.error().code;
  expectHelperDescriptorFlags(listener->get());
  EXPECT_EQ(foundation::testing::permissionBits(path), 0600u);

  auto client = openLifecycleSocket(at(path), SocketRole::client);
  ASSERT_TRUE(client) << client.error().code;
  expectHelperDescriptorFlags(client->get());

  const fs::path open = temporary.path() / "open";
  fs::create_directory(open);
  ::chmod(open.c_str(), 0755);
  foundation::testing::writeTestFile(temporary.path() / "plain", "x");
  const struct {
    std::string name;
    fs::path path;
    SocketRole role;
    std::string expected;
  } failures[] = {
      {"a second listener at the path", path, SocketRole::listener, "socketBindFailed"},
      {"a file left at the path", temporary.path() / "plain", SocketRole::listener, "socketBindFailed"},
      {"a listener in an open directory", open / "s.sock", SocketRole::listener, "socketDirectoryInvalid"},
      {"a client where nothing listens", temporary.path() / "none.sock", SocketRole::client, "socketConnectFailed"},
      {"a client of a plain file", temporary.path() / "plain", SocketRole::client, "socketConnectFailed"},
  };
  for (const auto& testCase : failures) {
    EXPECT_EQ(outcome(openLifecycleSocket(at(testCase.path), testCase.role)), testCase.expected) << testCase.name;
  }
}

// What a listener that was killed leaves: its bound socket file, with nobody behind it.
void leaveDeadSocket(const fs::path& path, mode_t mode) {
  const auto address = makeSocketAddress(path.string());
  const foundation::UniqueDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(::bind(socket.get(), address->get(), address->length()), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Connections to `path` until the listener's backlog is full: Linux then refuses the next one with EAGAIN.
std::vector<foundation::UniqueDescriptor> fillBacklog(const fs::path& path) {
  const auto address = makeSocketAddress(path.string());
  std::vector<foundation::UniqueDescriptor> waiting;
  for (int attempt = 0; attempt < 64; ++attempt) {
    foundation::UniqueDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (::connect(socket.get(), address->get(), address->length()) != 0) {
      EXPECT_EQ(errno, EAGAIN);
      break;
    }
    waiting.push_back(std::move(socket));
  }
  EXPECT_LT(waiting.size(), 64u);
  return waiting;
}

ino_t inodeAt(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A listener takes the path of a dead listener of ours; whatever else it finds there stays as it was.
TEST(LifecycleSocket, AListenerReplacesOnlyTheSocketADeadListenerOfOursLeft) {
  TemporaryDirectory temporary;
  const fs::path dead = temporary.path() / "dead.sock";
  leaveDeadSocket(dead, 0600);
  auto listener = openLifecycleSocket(at(dead), SocketRole::listener);
  ASSERT_TRUE(listener) << listener.error().code;
  EXPECT_EQ(foundation::testing::permissionBits(dead), 0600u);
  EXPECT_TRUE(openLifecycleSocket(at(dead), SocketRole::client)) << "the new listener is the one at the path";

  const fs::path busy = temporary.path() / "busy.sock";
  auto busyListener = openLifecycleSocket(at(busy), SocketRole::listener);
  ASSERT_TRUE(busyListener);
  const auto waiting = fillBacklog(busy);
  const fs::path otherMode = temporary.path() / "other-mode.sock";
  leaveDeadSocket(otherMode, 0644);
  const fs::path linked = temporary.path() / "linked.sock";
  leaveDeadSocket(temporary.path() / "target.sock", 0600);
  fs::create_symlink(temporary.path() / "target.sock", linked);
  const fs::path plain = temporary.path() / "plain";
  foundation::testing::writeTestFile(plain, "x");
  std::vector<std::pair<std::string, fs::path>> kept = {
      {"a live listener", dead},
      {"a live listener whose backlog is full", busy},
      {"a dead socket of another mode", otherMode},
      {"a link to a dead listener's socket", linked},
      {"a plain file", plain},
  };
  // Only the superuser can give a file to another user.
  const fs::path otherUser = temporary.path() / "other-user.sock";
  leaveDeadSocket(otherUser, 0600);
  if (::chown(otherUser.c_str(), 65534, 65534) == 0) kept.emplace_back("a dead socket of another user", otherUser);
  for (const auto& [name, path] : kept) {
    const ino_t before = inodeAt(path);
    EXPECT_EQ(outcome(openLifecycleSocket(at(path), SocketRole::listener)), "socketBindFailed") << name;
    EXPECT_EQ(inodeAt(path), before) << name;
  }
}

TEST(LifecycleSocket, AClientOfAListenerThatDoesNotAcceptEndsAtItsDeadline) {
  TemporaryDirectory temporary;
  const fs::path path = temporary.path() / "s.sock";
  auto listener = openLifecycleSocket(at(path), SocketRole::listener);
  ASSERT_TRUE(listener);
  const auto waiting = fillBacklog(path);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(outcome(openLifecycleSocket(at(path, 100), SocketRole::client)), "timeoutOutcomeUnknown");
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::milliseconds(100));
  EXPECT_LT(took, std::chrono::milliseconds(1000));
}

}  // namespace
}  // namespace lifecycle_helper
