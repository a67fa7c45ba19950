#include "browser_provider/targeting/turn_source/turn_source_frames.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/framing/length_prefixed_frames.hpp"

namespace browser_provider::turn_source_testing {
namespace {

using Failure = BrowserTurnSourceContextClientFailure;
using foundation::JsonObject;

struct SocketPair {
  foundation::UniqueDescriptor provider;
  foundation::UniqueDescriptor peer;
};

SocketPair socketPair() {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) throw std::runtime_error("no socket pair");
  return {foundation::UniqueDescriptor(pair[0]), foundation::UniqueDescriptor(pair[1])};
}

std::string header(std::uint32_t length) {
  const auto bytes = foundation::encodeFrameLength(length, foundation::FrameByteOrder::bigEndian);
  return std::string(bytes.begin(), bytes.end());
}

void send(int socket, std::string_view bytes) {
  ASSERT_EQ(::write(socket, bytes.data(), bytes.size()), std::ssize(bytes));
}

std::size_t pendingBytes(int socket) {
  int count = 0;
  ::ioctl(socket, FIONREAD, &count);
  return static_cast<std::size_t>(count);
}

// {"p":"xx..."} of exactly `bytes` bytes.
JsonObject objectOfEncoding(std::size_t bytes) { return {{"p", std::string(bytes - 8, 'x')}}; }

Failure failureOf(const BrowserTurnSourceFrameReadFailure& failure) { return std::get<Failure>(failure); }

TEST(TurnSourceFrames, WritesSortedKeysAndUnescapedSlashesUpToTheLimit) {
  auto sockets = socketPair();
  ASSERT_TRUE(writeTurnSourceFrame({{"url", "https://a.test/b"}, {"kind", "k"}}, sockets.provider.get()));
  const std::string body = R"({"kind":"k","url":"https://a.test/b"})";
  std::string wire(4 + body.size(), '\0');
  ASSERT_EQ(::read(sockets.peer.get(), wire.data(), wire.size()), std::ssize(wire));
  EXPECT_EQ(wire, header(static_cast<std::uint32_t>(body.size())) + body);

  ASSERT_TRUE(writeTurnSourceFrame(objectOfEncoding(16'384), sockets.provider.get()));
  EXPECT_EQ(pendingBytes(sockets.peer.get()), 16'388u);
  std::string drained(16'388, '\0');
  ASSERT_EQ(::read(sockets.peer.get(), drained.data(), drained.size()), 16'388);

  EXPECT_EQ(writeTurnSourceFrame(objectOfEncoding(16'385), sockets.provider.get()).error(),
            Failure::plain(Failure::Plain::frameInvalid));
  EXPECT_EQ(pendingBytes(sockets.peer.get()), 0u);
}

TEST(TurnSourceFrames, WriteToAGonePeerFailsWithoutTheBrokenPipeSignal) {
  auto sockets = socketPair();
  sockets.peer.close();
  EXPECT_EQ(writeTurnSourceFrame({{"kind", "k"}}, sockets.provider.get()).error(),
            Failure::socketOperation("write", EPIPE));
}

TEST(TurnSourceFrames, ReadsTheLargestFrameAndRefusesLengthsOutsideTheRangeUnread) {
  auto sockets = socketPair();
  const auto largest = objectOfEncoding(16'384);
  std::thread writer([&] { ASSERT_TRUE(writeTurnSourceFrame(largest, sockets.peer.get())); });
  const auto read = readTurnSourceFrame(sockets.provider.get());
  writer.join();
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, largest);

  for (const std::uint32_t length : {0u, 16'385u}) {
    send(sockets.peer.get(), header(length) + "{}");
    EXPECT_EQ(failureOf(readTurnSourceFrame(sockets.provider.get()).error()),
              Failure::plain(Failure::Plain::frameInvalid))
        << length;
    EXPECT_EQ(pendingBytes(sockets.provider.get()), 2u) << "the body stays unread";
    char drain[2];
    ASSERT_EQ(::read(sockets.provider.get(), drain, 2), 2);
  }
}

TEST(TurnSourceFrames, RefusesPayloadsThatAreNoObjectOrNoJSON) {
  auto sockets = socketPair();
  for (const std::string payload : {"[1]", R"("text")", "7"}) {
    send(sockets.peer.get(), header(static_cast<std::uint32_t>(payload.size())) + payload);
    EXPECT_EQ(failureOf(readTurnSourceFrame(sockets.provider.get()).error()),
              Failure::plain(Failure::Plain::frameInvalid))
        << payload;
  }
  send(sockets.peer.get(), header(4) + "{no}");
  const auto read = readTurnSourceFrame(sockets.provider.get());
  ASSERT_FALSE(read);
  EXPECT_TRUE(std::holds_alternative<BrowserProgramJSONDecodeFailure>(read.error()));
}

TEST(TurnSourceFrames, AssemblesAHeaderSentOneByteAtATimeAndFailsWhenThePeerClosesInside) {
  auto sockets = socketPair();
  const std::string frame = header(2) + "{}";
  std::thread writer([&] {
    for (const char byte : frame) {
      send(sockets.peer.get(), std::string_view(&byte, 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const auto read = readTurnSourceFrame(sockets.provider.get());
  writer.join();
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->empty());

  send(sockets.peer.get(), header(2).substr(0, 2));
  sockets.peer.close();
  EXPECT_EQ(failureOf(readTurnSourceFrame(sockets.provider.get()).error()), Failure::socketOperation("read", 0));
}

std::atomic<int> interruptions{0};
void countInterruption(int) { interruptions.fetch_add(1); }

TEST(TurnSourceFrames, RepeatsAReadInterruptedByASignal) {
  struct sigaction action{};
  action.sa_handler = countInterruption;  // no SA_RESTART: the blocked read returns EINTR
  struct sigaction previous{};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  auto sockets = socketPair();
  std::atomic<bool> started{false};
  std::expected<JsonObject, BrowserTurnSourceFrameReadFailure> read = JsonObject{};
  std::thread reader([&] {
    started = true;
    read = readTurnSourceFrame(sockets.provider.get());
  });
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ::pthread_kill(reader.native_handle(), SIGUSR1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  send(sockets.peer.get(), header(9) + R"({"a":"b"})");
  reader.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_GE(interruptions.load(), 1);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (JsonObject{{"a", "b"}}));
}

TEST(TurnSourceFrames, FillsABufferFromItsPosition) {
  auto sockets = socketPair();
  send(sockets.peer.get(), "cdef");
  std::string buffer = "ab    ";
  std::size_t position = 2;
  ASSERT_TRUE(readExactly(sockets.provider.get(), buffer, position));
  EXPECT_EQ(buffer, "abcdef");
  EXPECT_EQ(position, 6u);
}

}  // namespace
}  // namespace browser_provider::turn_source_testing
