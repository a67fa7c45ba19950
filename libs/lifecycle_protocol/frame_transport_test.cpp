#include "libs/lifecycle_protocol/frame_transport.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "foundation/files/unique_descriptor.hpp"

namespace lifecycle_protocol {
namespace {

using namespace std::chrono_literals;

struct SocketPair {
  foundation::UniqueDescriptor ours;
  foundation::UniqueDescriptor theirs;
};

SocketPair socketPair() {
  int ends[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends), 0);
  return {foundation::UniqueDescriptor(ends[0]), foundation::UniqueDescriptor(ends[1])};
}

void send(int descriptor, std::string_view bytes) {
  ASSERT_TRUE(writeAllLifecycleBytes(bytes, descriptor, deadlineAfterMilliseconds(5000)));
}

std::string outcome(const Result<std::string>& read) { return read ? "frame:" + *read : read.error().code; }

TEST(FrameTransport, ReadsFramesAsTheyArriveAndStopsAtEachLineFeed) {
  const std::string longest(kFrameLimit - 1, 'x');
  const std::string tooLong(kFrameLimit, 'y');
  const struct {
    std::string name;
    std::string sent;
    bool closeAfter;
    bool cleanEndAllowed;
    std::vector<std::string> expected;
  } cases[] = {
      {"two frames in one burst", "{\"a\":1}\n{\"b\":2}\n", false, false, {"frame:{\"a\":1}", "frame:{\"b\":2}"}},
      {"the longest frame", longest + "\n", false, false, {"frame:" + longest}},
      // The reader stops after exactly the limit: the line feed that follows is the next, empty, frame.
      {"a frame at the limit", tooLong + "\n{}\n", false, false, {"frameLimit", "emptyFrame", "frame:{}"}},
      {"a bare line feed", "\n{}\n", false, false, {"emptyFrame", "frame:{}"}},
      {"a carriage return stays", "{}\r\n", false, false, {"frame:{}\r"}},
      {"an end inside a frame", "{\"a\"", true, true, {"disconnectedOutcomeUnknown"}},
      {"an end before a frame, allowed", "", true, true, {"cleanEOF"}},
      {"an end before a frame, not allowed", "", true, false, {"disconnectedOutcomeUnknown"}},
      {"an end after a frame", "{}\n", true, true, {"frame:{}", "cleanEOF"}},
  };
  for (const auto& testCase : cases) {
    auto pair = socketPair();
    std::thread sender([&] {
      send(pair.theirs.get(), testCase.sent);
      if (testCase.closeAfter) pair.theirs.close();
    });
    std::vector<std::string> got;
    for (std::size_t index = 0; index < testCase.expected.size(); ++index) {
      got.push_back(
          outcome(readLifecycleFrame(pair.ours.get(), deadlineAfterMilliseconds(5000), testCase.cleanEndAllowed)));
    }
    sender.join();
    EXPECT_EQ(got, testCase.expected) << testCase.name;
  }
}

TEST(FrameTransport, DeadlinesBoundTheWholeFrame) {
  auto pair = socketPair();
  send(pair.theirs.get(), "{}\n");
  // A deadline already passed fails before anything is read.
  EXPECT_EQ(outcome(readLifecycleFrame(pair.ours.get(), monotonicNowNanoseconds() - 1, false)),
            "timeoutOutcomeUnknown");
  EXPECT_EQ(outcome(readLifecycleFrame(pair.ours.get(), deadlineAfterMilliseconds(1000), false)), "frame:{}");

  // A sender still sending when the deadline passes.
  send(pair.theirs.get(), "{\"slow\":");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(outcome(readLifecycleFrame(pair.ours.get(), deadlineAfterMilliseconds(100), true)),
            "timeoutOutcomeUnknown");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);

  // Without a deadline the reader waits past the one-second poll slices.
  auto unbounded = socketPair();
  std::thread late([&] {
    std::this_thread::sleep_for(1200ms);
    send(unbounded.theirs.get(), "{}\n");
  });
  EXPECT_EQ(outcome(readLifecycleFrame(unbounded.ours.get(), kNoDeadline, false)), "frame:{}");
  late.join();
}

TEST(FrameTransport, WritesWholeFramesUpToTheLimit) {
  // A JSON text of 65,535 bytes: the string's two quotes and 65,533 letters.
  const foundation::Json longest(std::string(kFrameLimit - 3, 'z'));
  const foundation::Json tooLong(std::string(kFrameLimit - 2, 'z'));
  auto pair = socketPair();
  // A small send buffer and a reader taking small pieces: the writer waits before each piece.
  const int small = 4096;
  ASSERT_EQ(::setsockopt(pair.ours.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  std::string received;
  std::thread reader([&] {
    while (received.size() < kFrameLimit) {
      char piece[700];
      const ssize_t got = ::read(pair.theirs.get(), piece, sizeof piece);
      if (got > 0) received.append(piece, static_cast<std::size_t>(got));
      std::this_thread::sleep_for(1ms);
    }
  });
  EXPECT_TRUE(writeLifecycleFrame(longest, pair.ours.get(), deadlineAfterMilliseconds(10'000)));
  reader.join();
  EXPECT_EQ(received, "\"" + std::string(kFrameLimit - 3, 'z') + "\"\n");

  const auto refused = writeLifecycleFrame(tooLong, pair.ours.get(), deadlineAfterMilliseconds(1000));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "frameLimit");
  char byte = 0;
  EXPECT_EQ(::read(pair.theirs.get(), &byte, 1), -1) << "nothing of a refused frame is written";
  EXPECT_EQ(errno, EAGAIN);

  // Compact JSON: a line feed inside a text is escaped, so a frame is one line.
  EXPECT_TRUE(writeLifecycleFrame(foundation::JsonObject{{"b", "x\ny"}, {"a", 1}}, pair.ours.get(),
                                  deadlineAfterMilliseconds(1000)));
  EXPECT_EQ(outcome(readLifecycleFrame(pair.theirs.get(), deadlineAfterMilliseconds(1000), false)),
            "frame:{\"a\":1,\"b\":\"x\\ny\"}");
}

TEST(FrameTransport, AClosedPeerFailsTheWriteWithoutEndingTheProcess) {
  // SIGPIPE is at its default action in this program: a signal would end the test.
  auto pair = socketPair();
  pair.theirs.close();
  const auto written =
      writeLifecycleFrame(foundation::JsonObject{{"kind", "ack"}}, pair.ours.get(), deadlineAfterMilliseconds(1000));
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().code == "disconnectedOutcomeUnknown" || written.error().code == "writeOutcomeUnknown")
      << written.error().code;
}

TEST(FrameTransport, WaitsEndOnTheDescriptorsOwnConditions) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  foundation::UniqueDescriptor readEnd(ends[0]);
  foundation::UniqueDescriptor writeEnd(ends[1]);
  writeEnd.close();
  // A hang-up without data is no readable event.
  auto hungUp = waitForEvents(readEnd.get(), DescriptorEvent::readable, deadlineAfterMilliseconds(1000));
  ASSERT_FALSE(hungUp);
  EXPECT_EQ(hungUp.error().code, "disconnectedOutcomeUnknown");
  const int closedNumber = readEnd.get();
  readEnd.close();
  auto invalid = waitForEvents(closedNumber, DescriptorEvent::readable, deadlineAfterMilliseconds(1000));
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().code, "disconnectedOutcomeUnknown");

  auto pair = socketPair();
  const auto started = std::chrono::steady_clock::now();
  auto quiet = waitForEvents(pair.ours.get(), DescriptorEvent::readable, deadlineAfterMilliseconds(100));
  ASSERT_FALSE(quiet);
  EXPECT_EQ(quiet.error().code, "timeoutOutcomeUnknown");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
}

}  // namespace
}  // namespace lifecycle_protocol
