#include "foundation/files/unix_socket_address.hpp"

#include <sys/socket.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace foundation {
namespace {

UniqueDescriptor streamSocket() { return UniqueDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

std::string boundNameOf(int socket) {
  sockaddr_un bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return {};
  return {bound.sun_path, ::strnlen(bound.sun_path, length - offsetof(sockaddr_un, sun_path))};
}

// A socket path of exactly `bytes` bytes under `root`, in a directory deep enough for it.
std::string socketPathOf(const std::filesystem::path& root, std::size_t bytes) {
  const std::string fileName = "peer.sock";
  const std::size_t directoryBytes = bytes - root.string().size() - 2 - fileName.size();
  const auto directory = root / std::string(directoryBytes, 'd');
  std::filesystem::create_directories(directory);
  return (directory / fileName).string();
}

TEST(UnixSocketAddress, BindsAndConnectsAtItsPathWhateverItsLength) {
  // Zero stands for the shortest path the temporary directory allows.
  for (const std::size_t wanted :
       {std::size_t{0}, kUnixSocketPathFieldBytes, kUnixSocketPathFieldBytes + 1, std::size_t{250}}) {
    testing::TemporaryDirectory temporary;
    const std::size_t bytes = wanted == 0 ? temporary.path().string().size() + 12 : wanted;
    const std::string path = socketPathOf(temporary.path(), bytes);
    ASSERT_EQ(path.size(), bytes);
    const auto listener = streamSocket();
    ASSERT_EQ(bindUnixSocket(listener.get(), path), 0) << bytes;
    ASSERT_EQ(::listen(listener.get(), 1), 0);
    struct stat status{};
    ASSERT_EQ(::lstat(path.c_str(), &status), 0) << "the socket file sits at the path itself, " << bytes;
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_TRUE(isBoundNameOf(boundNameOf(listener.get()), path)) << boundNameOf(listener.get());

    const auto client = streamSocket();
    ASSERT_EQ(connectUnixSocket(client.get(), path), 0) << bytes;
    const UniqueDescriptor accepted(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_TRUE(accepted.isOpen());
    ASSERT_EQ(::send(client.get(), "x", 1, MSG_NOSIGNAL), 1);
    char byte = 0;
    EXPECT_EQ(::recv(accepted.get(), &byte, 1, 0), 1);
    EXPECT_EQ(byte, 'x');
  }
}

TEST(UnixSocketAddress, ABoundNameOfAnotherFileOrDirectoryFormIsNotThePath) {
  const std::string longPath = "/" + std::string(150, 'd') + "/peer.sock";
  const struct {
    std::string boundName;
    std::string path;
    bool matches;
  } cases[] = {
      {"/tmp/a/peer.sock", "/tmp/a/peer.sock", true},
      {"/proc/self/fd/7/peer.sock", longPath, true},
      {"/proc/self/fd/7/other.sock", longPath, false},
      {"/proc/self/fd//peer.sock", longPath, false},
      {"/proc/self/fd/x7/peer.sock", longPath, false},
      {"/proc/self/fd/7/sub/peer.sock", longPath, false},
      // A path that fits is bound as itself: a directory form of it names something else.
      {"/proc/self/fd/7/peer.sock", "/tmp/a/peer.sock", false},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(isBoundNameOf(testCase.boundName, testCase.path), testCase.matches) << testCase.boundName;
  }
}

TEST(UnixSocketAddress, RefusesWhatNoAddressCanName) {
  testing::TemporaryDirectory temporary;
  const std::string longFileName = (temporary.path() / std::string(100, 'n')).string();
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {"", EINVAL},
      {std::string("/tmp/a\0b", 8), EINVAL},
      {longFileName, ENAMETOOLONG},
      {(temporary.path() / std::string(120, 'm') / "peer.sock").string(), ENOENT},
  };
  for (const auto& testCase : cases) {
    const auto address = UnixSocketAddress::of(testCase.path);
    ASSERT_FALSE(address) << testCase.path;
    EXPECT_EQ(address.error(), testCase.error) << testCase.path;
    const auto socket = streamSocket();
    EXPECT_EQ(bindUnixSocket(socket.get(), testCase.path), testCase.error);
  }
}

TEST(UnixSocketAddress, TheMessageForAnUnfitPathNamesItsLengthTheLimitAndWhatToDo) {
  const std::string path = "/run/" + std::string(100, 'n');
  const auto message = unfitSocketPathMessage(path);
  EXPECT_NE(message.find(path), std::string::npos) << message;
  EXPECT_NE(message.find("105 bytes"), std::string::npos) << message;
  EXPECT_NE(message.find("holds 107"), std::string::npos) << message;
  EXPECT_NE(message.find("use a socket file name under"), std::string::npos) << message;
}

}  // namespace
}  // namespace foundation
