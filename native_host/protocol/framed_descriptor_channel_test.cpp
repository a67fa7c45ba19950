#include "native_host/protocol/framed_descriptor_channel.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <string>
#include <thread>

#include "foundation/files/unique_descriptor.hpp"

namespace native_host {
namespace {

using FramedFailure = CorvaneZurireviFramedDescriptorFailure;
using foundation::UniqueDescriptor;

struct TestPipe {
  UniqueDescriptor readEnd;
  UniqueDescriptor writeEnd;
  TestPipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2");
    readEnd = UniqueDescriptor(ends[0]);
    writeEnd = UniqueDescriptor(ends[1]);
  }
  void send(std::string_view bytes) const { ASSERT_EQ(::write(writeEnd.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
};

std::string header(std::uint32_t length) {
  return {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
          static_cast<char>((length >> 16) & 0xFF), static_cast<char>(length >> 24)};
}
std::string frame(std::string_view payload) { return header(static_cast<std::uint32_t>(payload.size())) + std::string(payload); }

TEST(FramedDescriptorChannel, SplitsWhatArrivesIntoFramesAndJudgesHeadersAlone) {
  const struct {
    std::string name;
    std::string bytes;
    bool closeInput;
    std::expected<ReadFrames, FramedFailure> expected;
  } cases[] = {
      {"a header beyond the limit, without its payload", header(1'048'577), false,
       std::unexpected(FramedFailure::frameTooLarge({1'048'577, 1'048'576}))},
      {"the largest header, payload still to come", header(1'048'576), false, ReadFrames{}},
      {"an empty frame", header(0), false, std::unexpected(FramedFailure::emptyFrame())},
      {"input ending inside a header", header(5).substr(0, 2), true, std::unexpected(FramedFailure::truncatedFrame({2}))},
      {"input ending inside a payload", frame("hello").substr(0, 7), true, std::unexpected(FramedFailure::truncatedFrame({7}))},
      {"input ending inside a large payload", header(100'000) + std::string(10, 'x'), true,
       std::unexpected(FramedFailure::truncatedFrame({14}))},
      {"input ending right after a large header", header(100'000), true,
       std::unexpected(FramedFailure::truncatedFrame({4}))},
      {"input ending right after a frame", frame("{}"), true, ReadFrames{{"{}"}, true}},
      {"two frames and half a third", frame("one") + frame("two") + frame("three").substr(0, 5), false,
       ReadFrames{{"one", "two"}, false}},
      {"a bad header after good frames returns none of them", frame("one") + header(0), false,
       std::unexpected(FramedFailure::emptyFrame())},
  };
  for (const auto& testCase : cases) {
    TestPipe pipe;
    pipe.send(testCase.bytes);
    if (testCase.closeInput) pipe.writeEnd.close();
    CorvaneZurireviFramedDescriptorChannel channel(pipe.readEnd.get(), kNativeInputLimits);
    const auto result = channel.readAvailableFrames();
    ASSERT_EQ(result.has_value(), testCase.expected.has_value()) << testCase.name;
    if (result) {
      EXPECT_EQ(result->frames, testCase.expected->frames) << testCase.name;
      EXPECT_EQ(result->ended, testCase.expected->ended) << testCase.name;
    } else {
      EXPECT_EQ(result.error(), testCase.expected.error()) << testCase.name;
    }
  }
}

TEST(FramedDescriptorChannel, ReturnsTheRestOfAFrameOnceItsBytesAreComplete) {
  TestPipe pipe;
  CorvaneZurireviFramedDescriptorChannel channel(pipe.readEnd.get(), kClientLimits);
  const std::string third = frame(std::string(200'000, 'x'));
  pipe.send(frame("one") + third.substr(0, 3));
  EXPECT_EQ(channel.readAvailableFrames()->frames, std::vector<std::string>{"one"});
  // Fed in pieces from another thread: the pipe holds less than the frame.
  std::thread writer([&] {
    for (std::size_t at = 3; at < third.size();) {
      const auto written = ::write(pipe.writeEnd.get(), third.data() + at, std::min<std::size_t>(4096, third.size() - at));
      if (written > 0) at += static_cast<std::size_t>(written);
    }
  });
  std::vector<std::string> frames;
  while (frames.empty()) {
    auto read = channel.readAvailableFrames();
    ASSERT_TRUE(read);
    frames = std::move(read->frames);
  }
  writer.join();
  EXPECT_EQ(frames, std::vector<std::string>{std::string(200'000, 'x')});
}

TEST(FramedDescriptorChannel, QueuesWholeBatchesWithinItsLimitsOrNothing) {
  const std::string big(1'048'577, 'b');
  const struct {
    std::string name;
    FrameLimits limits;
    std::size_t alreadyQueued;
    std::vector<std::string> batch;
    std::optional<FramedFailure> failure;
  } cases[] = {
      {"a payload beyond the frame limit", kNativeOutputLimits, 0, {big}, FramedFailure::frameTooLarge({1'048'577, 1'048'576})},
      {"an empty payload in the middle", kNativeOutputLimits, 0, {"a", "", "c"}, FramedFailure::emptyFrame()},
      {"one frame too many", kNativeOutputLimits, 4'095, {"a", "b"},
       FramedFailure::queueLimit({CorvaneZurireviNativeHostBridgeResource::queuedFrames, 4'096})},
      {"the last frame that fits", kNativeOutputLimits, 4'094, {"a", "b"}, std::nullopt},
      {"bytes beyond the queue, headers counted", {10, 13, 10}, 1, {"12345"},
       FramedFailure::queueLimit({CorvaneZurireviNativeHostBridgeResource::queuedBytes, 13})},
      {"bytes exactly at the queue limit", {10, 18, 10}, 1, {"123456"}, std::nullopt},
      {"standard input never queues", kNativeInputLimits, 0, {"a"},
       FramedFailure::queueLimit({CorvaneZurireviNativeHostBridgeResource::queuedFrames, 0})},
  };
  for (const auto& testCase : cases) {
    CorvaneZurireviFramedDescriptorChannel channel(-1, testCase.limits);
    for (std::size_t i = 0; i < testCase.alreadyQueued; ++i) {
      const std::string payload = "1234";
      ASSERT_TRUE(channel.enqueueFrames({&payload, 1}, std::nullopt)) << testCase.name;
    }
    const auto before = channel.queuedBytes();
    const auto result = channel.enqueueFrames(testCase.batch, "7");
    if (testCase.failure) {
      ASSERT_FALSE(result) << testCase.name;
      EXPECT_EQ(result.error(), *testCase.failure) << testCase.name;
      EXPECT_EQ(channel.queuedBytes(), before) << testCase.name;
    } else {
      EXPECT_TRUE(result) << testCase.name;
    }
  }
}

// Writes through a script of results: a number of bytes taken, or a negative error number.
struct ScriptedWrites {
  std::deque<::ssize_t> script;
  std::string written;
  DescriptorCalls calls() {
    return {.read = {}, .write = [this](int, const void* data, std::size_t size) -> ::ssize_t {
              if (script.empty()) {
                errno = EAGAIN;
                return -1;
              }
              const auto next = script.front();
              script.pop_front();
              if (next < 0) {
                errno = static_cast<int>(-next);
                return -1;
              }
              const auto taken = std::min<std::size_t>(static_cast<std::size_t>(next), size);
              written.append(static_cast<const char*>(data), taken);
              return static_cast<::ssize_t>(taken);
            }};
  }
};

TEST(FramedDescriptorChannel, WritesLittleEndianFramesAcrossPartialWritesAndReportsEachStartOnce) {
  ScriptedWrites writes;
  writes.script = {5, -EINTR};
  CorvaneZurireviFramedDescriptorChannel channel(-1, kNativeOutputLimits, writes.calls());
  const std::vector<std::string> payloads{"0123456789", "ab"};
  ASSERT_TRUE(channel.enqueueFrames(payloads, "12"));
  EXPECT_EQ(channel.queuedBytes(), 20);
  EXPECT_EQ(channel.writeQueuedFrames(), std::vector<std::string>{"12"});
  EXPECT_EQ(writes.written, std::string("\x0A\x00\x00\x00" "0", 5));
  EXPECT_EQ(channel.queuedBytes(), 15);
  // A started frame is never withdrawn, so neither are its request's others.
  EXPECT_FALSE(channel.cancelQueuedFrames("12"));
  writes.script = {9, 100};
  EXPECT_EQ(channel.writeQueuedFrames(), std::vector<std::string>{"12"});
  EXPECT_EQ(writes.written, std::string("\x0A\x00\x00\x00" "0123456789\x02\x00\x00\x00" "ab", 20));
  EXPECT_FALSE(channel.hasQueuedFrames());
  EXPECT_EQ(channel.queuedBytes(), 0);
}

TEST(FramedDescriptorChannel, AWriteThatFailsOrTakesNothingIsAFailure) {
  const struct {
    ::ssize_t result;
    int code;
  } cases[] = {{-EPIPE, EPIPE}, {-EIO, EIO}};
  for (const auto& testCase : cases) {
    ScriptedWrites writes;
    writes.script = {testCase.result};
    CorvaneZurireviFramedDescriptorChannel channel(-1, kNativeOutputLimits, writes.calls());
    const std::string payload = "x";
    ASSERT_TRUE(channel.enqueueFrames({&payload, 1}, std::nullopt));
    EXPECT_EQ(channel.writeQueuedFrames().error(), FramedFailure::writeFailed({testCase.code}));
  }
  ScriptedWrites nothing;
  nothing.script = {0};
  CorvaneZurireviFramedDescriptorChannel channel(-1, kNativeOutputLimits, nothing.calls());
  const std::string payload = "x";
  ASSERT_TRUE(channel.enqueueFrames({&payload, 1}, std::nullopt));
  EXPECT_EQ(channel.writeQueuedFrames().error().kind(), FramedFailure::Case::writeFailed);
}

TEST(FramedDescriptorChannel, WithdrawsOnlyTheUntouchedFramesOfOneRequest) {
  ScriptedWrites writes;
  CorvaneZurireviFramedDescriptorChannel channel(-1, kNativeOutputLimits, writes.calls());
  const std::vector<std::string> three{"a", "bb", "ccc"};
  const std::string other = "other";
  ASSERT_TRUE(channel.enqueueFrames({&other, 1}, std::nullopt));
  ASSERT_TRUE(channel.enqueueFrames(three, "5"));
  ASSERT_TRUE(channel.enqueueFrames({&other, 1}, "6"));
  EXPECT_EQ(channel.queuedBytes(), 9 + 18 + 9);
  EXPECT_FALSE(channel.cancelQueuedFrames("4"));
  EXPECT_TRUE(channel.cancelQueuedFrames("5"));
  EXPECT_EQ(channel.queuedBytes(), 18);
  EXPECT_FALSE(channel.cancelQueuedFrames("5"));
  writes.script = {100, 100, 100};
  EXPECT_EQ(channel.writeQueuedFrames(), std::vector<std::string>{"6"});
  EXPECT_EQ(writes.written, frame("other") + frame("other"));
}

TEST(FramedDescriptorChannel, AWriteToASocketWhosePeerLeftFailsWithoutTheBrokenPipeSignal) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
  UniqueDescriptor left(ends[0]);
  ::close(ends[1]);
  // As a process that never ignored the signal: the write alone must keep it from ending the process.
  const auto previous = ::signal(SIGPIPE, SIG_DFL);
  CorvaneZurireviFramedDescriptorChannel channel(left.get(), kClientLimits, DescriptorCalls::socket());
  const std::string payload = "{}";
  ASSERT_TRUE(channel.enqueueFrames({&payload, 1}, std::nullopt));
  const auto written = channel.writeQueuedFrames();
  ::signal(SIGPIPE, previous);
  EXPECT_EQ(written.error(), FramedFailure::writeFailed({EPIPE}));
}

TEST(FramedDescriptorChannel, CarriesTheLargestClientFrameOverARealSocket) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
  UniqueDescriptor left(ends[0]), right(ends[1]);
  CorvaneZurireviFramedDescriptorChannel sender(left.get(), kClientLimits);
  CorvaneZurireviFramedDescriptorChannel receiver(right.get(), kClientLimits);
  std::string payload(static_cast<std::size_t>(kClientFrameBytes), 'p');
  payload.front() = '{';
  payload.back() = '}';
  ASSERT_TRUE(sender.enqueueFrames({&payload, 1}, "1"));
  std::vector<std::string> received;
  std::vector<std::string> started;
  while (received.empty()) {
    auto written = sender.writeQueuedFrames();
    ASSERT_TRUE(written);
    started.insert(started.end(), written->begin(), written->end());
    auto read = receiver.readAvailableFrames();
    ASSERT_TRUE(read);
    received = std::move(read->frames);
  }
  EXPECT_EQ(started, std::vector<std::string>{"1"});
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(received.front() == payload);
}

}  // namespace
}  // namespace native_host

namespace native_host {
namespace {

// Payloads taken over (a large one written from where it is, behind its own header) come out as the
// same frames as copied ones, however the writes are cut, and a reader splits large and small frames
// of one read in order.
TEST(FramedDescriptorChannel, TakenOverPayloadsTravelAsTheSameFramesInOrder) {
  const std::vector<std::string> payloads{std::string(70'000, 'L'), "s", std::string(65'537, 'M'), std::string(65'536, 'e')};
  std::string expected;
  for (const auto& payload : payloads) expected += frame(payload);
  ScriptedWrites writes;
  writes.script = {2, 3, 69'999, -EINTR, 7, 65'540};
  CorvaneZurireviFramedDescriptorChannel channel(-1, kClientLimits, writes.calls());
  ASSERT_TRUE(channel.enqueueFrames(std::vector<std::string>(payloads), "4"));
  EXPECT_EQ(channel.queuedBytes(), static_cast<std::int64_t>(expected.size()));
  std::vector<std::string> started;
  for (int round = 0; round < 2 && channel.hasQueuedFrames(); ++round) {
    auto written = channel.writeQueuedFrames();
    ASSERT_TRUE(written);
    started.insert(started.end(), written->begin(), written->end());
    writes.script = std::deque<::ssize_t>(16, 1 << 20);
  }
  EXPECT_EQ(writes.written, expected);
  EXPECT_EQ(started, std::vector<std::string>(4, "4"));
  EXPECT_EQ(channel.queuedBytes(), 0);

  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
  UniqueDescriptor left(ends[0]), right(ends[1]);
  CorvaneZurireviFramedDescriptorChannel sender(left.get(), kClientLimits);
  CorvaneZurireviFramedDescriptorChannel receiver(right.get(), kClientLimits);
  ASSERT_TRUE(sender.enqueueFrames(std::vector<std::string>(payloads), std::nullopt));
  std::vector<std::string> received;
  while (received.size() < payloads.size()) {
    ASSERT_TRUE(sender.writeQueuedFrames());
    auto read = receiver.readAvailableFrames();
    ASSERT_TRUE(read);
    ASSERT_FALSE(read->ended);
    for (auto& one : read->frames) received.push_back(std::move(one));
  }
  EXPECT_TRUE(received == payloads);
}

}  // namespace
}  // namespace native_host

namespace native_host {
namespace {

// Payloads made of one letter each, counting how many it has written.
class LetterPayloads final : public OutboundPayloads {
 public:
  explicit LetterPayloads(std::vector<std::size_t> sizes) : sizes_(std::move(sizes)) {}
  std::size_t count() const override { return sizes_.size(); }
  std::size_t payloadBytes(std::size_t index) const override { return sizes_[index]; }
  void appendPayload(std::size_t index, std::string& to) const override {
    ++written;
    to.append(sizes_[index], static_cast<char>('a' + index));
  }
  mutable int written = 0;

 private:
  std::vector<std::size_t> sizes_;
};

// A source's payloads are written one at a time, when the descriptor is about to take each, and travel
// as the same frames as given ones however the writes are cut; their sizes are judged when queued.
TEST(FramedDescriptorChannel, WritesASourcesPayloadsOnlyAsEachFrameComesDue) {
  const std::vector<std::size_t> sizes{70'000, 5, 100'000};
  std::string expected;
  for (std::size_t index = 0; index < sizes.size(); ++index) {
    expected += frame(std::string(sizes[index], static_cast<char>('a' + index)));
  }
  ScriptedWrites writes;
  writes.script = {3, 50'000};
  CorvaneZurireviFramedDescriptorChannel channel(-1, kNativeOutputLimits, writes.calls());
  auto payloads = std::make_shared<LetterPayloads>(sizes);
  ASSERT_TRUE(channel.enqueueFrames(payloads, "9"));
  EXPECT_EQ(payloads->written, 0);
  EXPECT_EQ(channel.queuedBytes(), static_cast<std::int64_t>(expected.size()));
  EXPECT_EQ(channel.writeQueuedFrames(), std::vector<std::string>{"9"});
  EXPECT_EQ(payloads->written, 1);
  writes.script = {20'004, 2, 7, 1 << 20};
  EXPECT_EQ(channel.writeQueuedFrames(), (std::vector<std::string>{"9", "9"}));
  EXPECT_EQ(payloads->written, 3);
  EXPECT_EQ(writes.written, expected);
  EXPECT_EQ(channel.queuedBytes(), 0);
  EXPECT_FALSE(channel.hasQueuedFrames());

  const struct {
    std::string name;
    std::vector<std::size_t> sizes;
    FramedFailure failure;
  } refused[] = {
      {"a payload beyond the frame limit", {10, 1'048'577}, FramedFailure::frameTooLarge({1'048'577, 1'048'576})},
      {"an empty payload", {3, 0}, FramedFailure::emptyFrame()},
      {"more frames than the queue holds", std::vector<std::size_t>(4'097, 1),
       FramedFailure::queueLimit({CorvaneZurireviNativeHostBridgeResource::queuedFrames, 4'096})},
  };
  for (const auto& testCase : refused) {
    CorvaneZurireviFramedDescriptorChannel full(-1, kNativeOutputLimits);
    EXPECT_EQ(full.enqueueFrames(std::make_shared<LetterPayloads>(testCase.sizes), "1").error(), testCase.failure)
        << testCase.name;
    EXPECT_FALSE(full.hasQueuedFrames()) << testCase.name;
    EXPECT_EQ(full.queuedBytes(), 0) << testCase.name;
  }
}

// Withdrawn before any of them started, a source's frames are never written and its text is let go.
TEST(FramedDescriptorChannel, WithdrawsASourcesUnstartedFramesAndLetsItGo) {
  ScriptedWrites writes;
  CorvaneZurireviFramedDescriptorChannel channel(-1, kNativeOutputLimits, writes.calls());
  auto payloads = std::make_shared<LetterPayloads>(std::vector<std::size_t>{4, 6});
  const std::weak_ptr<LetterPayloads> held = payloads;
  ASSERT_TRUE(channel.enqueueFrames(std::move(payloads), "3"));
  const std::string other = "other";
  ASSERT_TRUE(channel.enqueueFrames({&other, 1}, "4"));
  EXPECT_TRUE(channel.cancelQueuedFrames("3"));
  EXPECT_TRUE(held.expired());
  EXPECT_EQ(channel.queuedBytes(), 9);
  writes.script = {100};
  EXPECT_EQ(channel.writeQueuedFrames(), std::vector<std::string>{"4"});
  EXPECT_EQ(writes.written, frame("other"));
}

}  // namespace
}  // namespace native_host
