#include "foundation/files/socket_transfer.hpp"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

#include "foundation/files/unique_descriptor.hpp"

namespace foundation {
namespace {

struct SocketTransferPair {
  UniqueDescriptor near;
  UniqueDescriptor far;
};

SocketTransferPair socketTransferPair() {
  int ends[2] = {-1, -1};
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  return {UniqueDescriptor(ends[0]), UniqueDescriptor(ends[1])};
}

TEST(SocketTransfer, MovesMoreThanOneSocketBufferWhole) {
  auto sockets = socketTransferPair();
  const std::string bytes(1'000'000, 'x');
  std::thread sender([&] { EXPECT_TRUE(sendAll(sockets.near.get(), bytes)); });
  std::string received(bytes.size(), '\0');
  std::size_t position = 0;
  EXPECT_TRUE(readExactly(sockets.far.get(), received, position));
  sender.join();
  EXPECT_EQ(position, bytes.size());
  EXPECT_EQ(received, bytes);
}

TEST(SocketTransfer, AnEndedStreamReportsZeroAndKeepsWhatWasRead) {
  auto sockets = socketTransferPair();
  ASSERT_TRUE(sendAll(sockets.near.get(), "abc"));
  sockets.near.close();
  std::string buffer(5, '\0');
  std::size_t position = 0;
  EXPECT_EQ(readExactly(sockets.far.get(), buffer, position), std::unexpected(0));
  EXPECT_EQ(position, 3u);
  EXPECT_EQ(buffer.substr(0, 3), "abc");
}

TEST(SocketTransfer, SendingToAGonePeerFailsWithoutTheSignal) {
  auto sockets = socketTransferPair();
  sockets.far.close();
  EXPECT_EQ(sendAll(sockets.near.get(), "lost"), std::unexpected(EPIPE));
  EXPECT_EQ(sendAll(-1, "x"), std::unexpected(EBADF));
}

}  // namespace
}  // namespace foundation
