// The frame operations over real pipes and sockets.
#include "browser_provider/frames/browser_program_frames.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace browser_provider {
namespace {

using namespace std::chrono_literals;

struct Pipe {
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    readEnd = ends[0];
    writeEnd = ends[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    if (readEnd >= 0) ::close(readEnd);
    readEnd = -1;
  }
  void closeWrite() {
    if (writeEnd >= 0) ::close(writeEnd);
    writeEnd = -1;
  }
  void put(std::string_view bytes) const { ASSERT_EQ(::write(writeEnd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // What is in the pipe now, without waiting.
  std::string available() const {
    std::string bytes;
    std::array<char, 65'536> chunk{};
    pollfd ready{readEnd, POLLIN, 0};
    while (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0) {
      const ssize_t got = ::read(readEnd, chunk.data(), chunk.size());
      if (got <= 0) break;
      bytes.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return bytes;
  }
  int readEnd = -1;
  int writeEnd = -1;
};

std::string littleEndianHeader(std::uint32_t length) {
  return {static_cast<char>(length), static_cast<char>(length >> 8), static_cast<char>(length >> 16),
          static_cast<char>(length >> 24)};
}

BrowserProgramFailure failureOf(const BrowserProgramFrameReadFailure& failure) {
  return std::get<BrowserProgramFailure>(failure);
}

constexpr auto kWorker = BrowserProgramResource::workerFrameBytes;
constexpr auto kBridge = BrowserProgramResource::bridgeFrameBytes;

TEST(BrowserProgramFrames, AFrameIsALittleEndianLengthAndTheCanonicalText) {
  Pipe pipe;
  const BrowserProgramJSONValue value = foundation::JsonObject{{"path", "a/b"}, {"b", 1}, {"a", foundation::JsonArray{}}};
  ASSERT_TRUE(writeFrame(value, pipe.writeEnd, kWorkerFrameBytes, kWorker).has_value());
  const std::string payload = R"({"a":[],"b":1,"path":"a/b"})";
  EXPECT_EQ(pipe.available(), littleEndianHeader(static_cast<std::uint32_t>(payload.size())) + payload);
  // The bytes 0x10 0 0 0 announce 16 bytes.
  pipe.put(std::string("\x10\0\0\0", 4) + R"({"k":"0123456"})" + " ");
  EXPECT_EQ(readFrame(pipe.readEnd, kWorkerFrameBytes, kWorker), BrowserProgramJSONValue(foundation::JsonObject{{"k", "0123456"}}));
}

TEST(BrowserProgramFrames, AnyJSONValueIsReadAtTheTopAndNothingBeyondTheFrame) {
  Pipe pipe;
  struct Case {
    std::string payload;
    BrowserProgramJSONValue value;
  };
  const std::vector<Case> cases{
      {R"("bare")", BrowserProgramJSONValue("bare")},
      {"12", BrowserProgramJSONValue(12)},
      {"18446744073709551615", BrowserProgramJSONValue(18446744073709551615ULL)},
      {"1.5", BrowserProgramJSONValue(1.5)},
      {"true", BrowserProgramJSONValue(true)},
      {"null", BrowserProgramJSONValue(nullptr)},
      {"[1,{}]", BrowserProgramJSONValue(foundation::JsonArray{1, foundation::JsonObject{}})},
  };
  for (const auto& each : cases) pipe.put(littleEndianHeader(static_cast<std::uint32_t>(each.payload.size())) + each.payload);
  pipe.put("next");
  for (const auto& each : cases) {
    SCOPED_TRACE(each.payload);
    const auto read = readFrame(pipe.readEnd, kWorkerFrameBytes, kWorker);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->kind(), each.value.kind());
    EXPECT_EQ(*read, each.value);
  }
  EXPECT_EQ(pipe.available(), "next");
}

TEST(BrowserProgramFrames, APayloadOfExactlyTheLimitIsWrittenAndOneByteMoreIsNot) {
  Pipe pipe;
  ASSERT_EQ(::fcntl(pipe.writeEnd, F_SETPIPE_SZ, 1 << 20), 1 << 20);
  // A JSON text of exactly 64 bytes: the quotes and 62 letters.
  const BrowserProgramJSONValue exact(std::string(62, 'x'));
  ASSERT_TRUE(writeFrame(exact, pipe.writeEnd, 64, kBridge).has_value());
  EXPECT_EQ(pipe.available().size(), 68u);
  const BrowserProgramJSONValue over(std::string(63, 'x'));
  EXPECT_EQ(writeFrame(over, pipe.writeEnd, 64, kBridge),
            std::unexpected(BrowserProgramFailure::resourceLimit(kBridge, 64)));
  EXPECT_EQ(pipe.available(), "");
}

TEST(BrowserProgramFrames, AFrameOfPartsIsOneFrameOfTheirTextHoweverLittleThePipeTakesAtATime) {
  const std::string large(300'000, 'q');
  // Room for several huge pages, which the reader asks the kernel for.
  const std::string huge(5u << 20, 'h');
  struct Case {
    std::vector<std::string> parts;
    std::string payload;
  };
  const std::vector<Case> cases{
      {{"[1", ",2", "]"}, "[1,2]"},
      {{"", "{}", ""}, "{}"},
      {{"{\"a\":", "", "\"" + large + "\"", "}"}, "{\"a\":\"" + large + "\"}"},
      {{large, "x", large}, large + "x" + large},
      {{"\"", huge, "\""}, "\"" + huge + "\""},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.payload.substr(0, 12));
    Pipe pipe;
    // A pipe of one page: a large frame goes out in many writes, most of them partial.
    ASSERT_EQ(::fcntl(pipe.writeEnd, F_SETPIPE_SZ, 4'096), 4'096);
    std::expected<std::string, BrowserProgramFailure> read;
    std::thread reader([&] { read = readFrameText(pipe.readEnd, kBridgeFrameBytes, kBridge); });
    const std::vector<std::string_view> parts(each.parts.begin(), each.parts.end());
    const auto written = writeFrameTextParts(parts, pipe.writeEnd, kBridgeFrameBytes, kBridge);
    reader.join();
    EXPECT_TRUE(written.has_value());
    EXPECT_EQ(read, each.payload);
    EXPECT_EQ(pipe.available(), "");
  }
  // The limit holds for the parts together; nothing is written of a frame beyond it.
  Pipe pipe;
  const std::array<std::string_view, 2> parts{std::string_view("[\"abc"), std::string_view("\"]")};
  EXPECT_EQ(writeFrameTextParts(parts, pipe.writeEnd, 6, kBridge),
            std::unexpected(BrowserProgramFailure::resourceLimit(kBridge, 6)));
  EXPECT_EQ(pipe.available(), "");
  EXPECT_TRUE(writeFrameTextParts(parts, pipe.writeEnd, 7, kBridge).has_value());
  EXPECT_EQ(pipe.available(), littleEndianHeader(7) + "[\"abc\"]");
}

TEST(BrowserProgramFrames, ALengthOfZeroOrBeyondTheLimitIsTheChannelsResourceLimit) {
  for (const std::uint32_t length : {0u, kWorkerFrameBytes + 1, 0xFFFFFFFFu}) {
    SCOPED_TRACE(length);
    Pipe pipe;
    // A payload that would parse, so that only the length can be what is refused.
    pipe.put(littleEndianHeader(length) + "{}");
    const auto read = readFrame(pipe.readEnd, kWorkerFrameBytes, kWorker);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(failureOf(read.error()), BrowserProgramFailure::resourceLimit(kWorker, kWorkerFrameBytes));
    // The payload is not read.
    EXPECT_EQ(pipe.available(), "{}");
  }
  // Little-endian: these bytes are 2^24 + 1, beyond the limit, not 1 + 2^24 read the other way round.
  Pipe pipe;
  pipe.put(std::string("\x01\0\0\x01", 4));
  EXPECT_EQ(failureOf(readFrame(pipe.readEnd, 1 << 24, kBridge).error()), BrowserProgramFailure::resourceLimit(kBridge, 1 << 24));
}

TEST(BrowserProgramFrames, AnEndOfInputAnywhereInAFrameIsADisconnection) {
  for (const std::string& bytes : {std::string(), std::string("\x05\0", 2), littleEndianHeader(5) + "[1,"}) {
    SCOPED_TRACE(bytes.size());
    Pipe pipe;
    pipe.put(bytes);
    pipe.closeWrite();
    const auto read = readFrame(pipe.readEnd, kWorkerFrameBytes, kWorker);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(failureOf(read.error()), BrowserProgramFailure::bridgeDisconnected());
  }
}

TEST(BrowserProgramFrames, TextThatIsNotJSONIsTheParsersRefusalAndUnholdableJSONAViolation) {
  struct Case {
    std::string payload;
    BrowserProgramFrameReadFailure failure;
  };
  const std::vector<Case> cases{
      {"{nope", BrowserProgramJSONDecodeFailure::invalidText},
      {"\xff\xfe", BrowserProgramJSONDecodeFailure::invalidText},
      {std::string(1'025, '[') + std::string(1'025, ']'), BrowserProgramJSONDecodeFailure::depthExceeded},
      // "é" precomposed and decomposed: two keys the provider's value holds equal.
      {"{\"\xc3\xa9\":1,\"e\xcc\x81\":2}", BrowserProgramFailure::workerProtocolViolation("unsupported JSON value")},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.payload.substr(0, 20));
    Pipe pipe;
    ASSERT_EQ(::fcntl(pipe.writeEnd, F_SETPIPE_SZ, 1 << 20), 1 << 20);
    pipe.put(littleEndianHeader(static_cast<std::uint32_t>(each.payload.size())) + each.payload + "after");
    const auto read = readFrame(pipe.readEnd, kWorkerFrameBytes, kWorker);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), each.failure);
    // The frame is consumed whole, and nothing after it.
    EXPECT_EQ(pipe.available(), "after");
  }
}

TEST(BrowserProgramFrames, AFailedReadOrWriteNamesItsOperationAndErrorNumber) {
  Pipe pipe;
  // The wrong ends: reading a write end and writing a read end fail with EBADF.
  EXPECT_EQ(failureOf(readFrame(pipe.writeEnd, kWorkerFrameBytes, kWorker).error()),
            BrowserProgramFailure::socketOperationFailed("read-frame", EBADF));
  EXPECT_EQ(writeFrame(BrowserProgramJSONValue(1), pipe.readEnd, kWorkerFrameBytes, kWorker),
            std::unexpected(BrowserProgramFailure::socketOperationFailed("write-frame", EBADF)));
  // A socket whose owner set a receive time-out fails with EAGAIN once it runs out.
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  const timeval timeout{0, 20'000};
  ASSERT_EQ(::setsockopt(sockets[0], SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout), 0);
  EXPECT_EQ(failureOf(readFrame(sockets[0], kBridgeFrameBytes, kBridge).error()),
            BrowserProgramFailure::socketOperationFailed("read-frame", EAGAIN));
  ::close(sockets[0]);
  ::close(sockets[1]);
}

TEST(BrowserProgramFrames, AWriteToAPipeOrSocketWithoutReaderFailsAndTheProcessLives) {
  // The signal at its default action, which would end this process if the write raised it here.
  struct sigaction previous {};
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  ASSERT_EQ(::sigaction(SIGPIPE, &defaultAction, &previous), 0);
  Pipe pipe;
  pipe.closeRead();
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  ::close(ends[1]);
  const auto toPipe = writeFrame(BrowserProgramJSONValue("gone"), pipe.writeEnd, kWorkerFrameBytes, kWorker);
  const auto toSocket = writeFrame(BrowserProgramJSONValue("gone"), ends[0], kBridgeFrameBytes, kBridge);
  ::close(ends[0]);
  ::sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_EQ(toPipe, std::unexpected(BrowserProgramFailure::socketOperationFailed("write-frame", EPIPE)));
  EXPECT_EQ(toSocket, std::unexpected(BrowserProgramFailure::socketOperationFailed("write-frame", EPIPE)));
  sigset_t pending;
  ::sigpending(&pending);
  EXPECT_EQ(::sigismember(&pending, SIGPIPE), 0);
}

std::atomic<int> interruptions{0};
void countInterruption(int) { interruptions.fetch_add(1); }

TEST(BrowserProgramFrames, AReadOrWriteInterruptedByASignalGoesOnAndTheFrameCompletes) {
  // A handler without SA_RESTART: a blocked read or write then returns EINTR.
  struct sigaction previous {};
  struct sigaction counting {};
  counting.sa_handler = countInterruption;
  ASSERT_EQ(::sigaction(SIGUSR1, &counting, &previous), 0);
  interruptions = 0;
  Pipe pipe;
  const pthread_t reader = ::pthread_self();
  std::thread peer([&] {
    std::this_thread::sleep_for(50ms);
    ::pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(50ms);
    pipe.put(littleEndianHeader(2) + "[]");
  });
  const auto read = readFrame(pipe.readEnd, kWorkerFrameBytes, kWorker);
  peer.join();
  EXPECT_EQ(read, BrowserProgramJSONValue(foundation::JsonArray{}));
  // A write that fills the pipe blocks; the interruption comes while it waits for room.
  ASSERT_EQ(::fcntl(pipe.writeEnd, F_SETPIPE_SZ, 4'096), 4'096);
  const pthread_t writer = ::pthread_self();
  std::string drained;
  std::thread drain([&] {
    std::this_thread::sleep_for(50ms);
    ::pthread_kill(writer, SIGUSR1);
    std::this_thread::sleep_for(50ms);
    std::array<char, 65'536> chunk{};
    while (drained.size() < 4 + 100'002) {
      const ssize_t got = ::read(pipe.readEnd, chunk.data(), chunk.size());
      if (got <= 0) break;
      drained.append(chunk.data(), static_cast<std::size_t>(got));
    }
  });
  const auto written = writeFrame(BrowserProgramJSONValue(std::string(100'000, 'w')), pipe.writeEnd, kWorkerFrameBytes, kWorker);
  drain.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_TRUE(written.has_value());
  EXPECT_EQ(drained, littleEndianHeader(100'002) + "\"" + std::string(100'000, 'w') + "\"");
  EXPECT_EQ(interruptions.load(), 2);
}

}  // namespace
}  // namespace browser_provider
