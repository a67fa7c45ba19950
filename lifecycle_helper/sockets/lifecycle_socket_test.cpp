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

TEST(SocketAddress, HoldsAPathOfAtMost103Bytes) {
  const std::string longest = "/" + std::string(102, 'a');
  const auto address = makeSocketAddress(longest);
  ASSERT_TRUE(address);
  EXPECT_EQ(std::string(address->address.sun_path), longest);
  EXPECT_EQ(address->address.sun_family, AF_UNIX);
  EXPECT_EQ(address->length, offsetof(sockaddr_un, sun_path) + 104);
  const auto tooLong = makeSocketAddress(longest + "b");
  ASSERT_FALSE(tooLong);
  EXPECT_EQ(tooLong.error().code, "socketPathTooLong");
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

TEST(LifecycleSocket, AClientOfAListenerThatDoesNotAcceptEndsAtItsDeadline) {
  TemporaryDirectory temporary;
  const fs::path path = temporary.path() / "s.sock";
  auto listener = openLifecycleSocket(at(path), SocketRole::listener);
  ASSERT_TRUE(listener);
  // Fill the backlog: Linux then refuses the next connect at once, with EAGAIN.
  const auto address = makeSocketAddress(path.string());
  std::vector<foundation::UniqueDescriptor> waiting;
  for (int attempt = 0; attempt < 64; ++attempt) {
    foundation::UniqueDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
      ASSERT_EQ(errno, EAGAIN);
      break;
    }
    waiting.push_back(std::move(socket));
  }
  ASSERT_LT(waiting.size(), 64u);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(outcome(openLifecycleSocket(at(path, 100), SocketRole::client)), "timeoutOutcomeUnknown");
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::milliseconds(100));
  EXPECT_LT(took, std::chrono::milliseconds(1000));
}

}  // namespace
}  // namespace lifecycle_helper
