#include "app/agent_runtime/process/launch/handshake_line_reader.hpp"
#include "foundation/testing/eventually.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <stop_token>
#include <stdexcept>
#include <string>
#include <vector>

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using AppServerFailure = VadedAppServerFailure;

// A real pipe: the reader sees exactly what a child's standard output would give it.
class Pipe {
 public:
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
  }
  ~Pipe() {
    ::close(readEnd_);
    closeWriteEnd();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  void write(std::string_view bytes) {
    if (::write(writeEnd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("short write to the test pipe");
    }
  }
  void closeWriteEnd() {
    if (writeEnd_ >= 0) ::close(writeEnd_);
    writeEnd_ = -1;
  }
  int readEnd() const { return readEnd_; }

 private:
  int readEnd_ = -1;
  int writeEnd_ = -1;
};

TEST(ReadLineWithDeadline, ReadsOneLineAtATimeAndLeavesTheRestInThePipe) {
  Pipe pipe;
  pipe.write("{\"id\":1}\n\n{\"method\":\"next\"}\nrest");
  EXPECT_EQ(readLineWithDeadline(pipe.readEnd(), 64, 1'000), "{\"id\":1}");
  EXPECT_EQ(readLineWithDeadline(pipe.readEnd(), 64, 1'000), "");
  EXPECT_EQ(readLineWithDeadline(pipe.readEnd(), 64, 1'000), "{\"method\":\"next\"}");
  char rest[8] = {};
  EXPECT_EQ(::read(pipe.readEnd(), rest, sizeof rest), 4);
  EXPECT_EQ(std::string(rest, 4), "rest");
}

TEST(ReadLineWithDeadline, EndsWithTheFirstFailureOfTheLine) {
  struct Case {
    const char* name;
    std::string written;
    bool writerCloses;
    std::int64_t maximumLineByteCount;
    std::expected<std::string, AppServerFailure> expected;
  };
  const std::vector<Case> cases = {
      {"line of exactly the maximum", "abcd\n", false, 4, "abcd"},
      {"one byte over the maximum, before any line feed", "abcde", false, 4,
       std::unexpected(AppServerFailure::protocolFailure(VadedProtocolFailure::lineByteLimitExceeded(4, 5)))},
      {"over the maximum with a line feed after it", "abcdef\n", false, 4,
       std::unexpected(AppServerFailure::protocolFailure(VadedProtocolFailure::lineByteLimitExceeded(4, 5)))},
      {"end of file at once", "", true, 64, std::unexpected(AppServerFailure::standardOutputClosed())},
      {"end of file inside a line", "{\"id\":", true, 64, std::unexpected(AppServerFailure::standardOutputClosed())},
      {"silence", "", false, 64, std::unexpected(AppServerFailure::handshakeTimedOut())},
      {"a line that never ends", "{\"id\":1", false, 64, std::unexpected(AppServerFailure::handshakeTimedOut())},
  };
  for (const Case& example : cases) {
    Pipe pipe;
    pipe.write(example.written);
    if (example.writerCloses) pipe.closeWriteEnd();
    EXPECT_EQ(readLineWithDeadline(pipe.readEnd(), example.maximumLineByteCount, 50), example.expected)
        << example.name;
  }
}

TEST(ReadLineWithDeadline, TimesOutOnTheMonotonicClockAfterTheGivenTime) {
  Pipe pipe;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(readLineWithDeadline(pipe.readEnd(), 64, 200), std::unexpected(AppServerFailure::handshakeTimedOut()));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(200));
  EXPECT_LT(elapsed, std::chrono::seconds(5));

  pipe.write("ready\n");
  EXPECT_EQ(readLineWithDeadline(pipe.readEnd(), 64, -5), std::unexpected(AppServerFailure::handshakeTimedOut()))
      << "a negative time-out has already passed";
}

TEST(ReadLineWithDeadline, AStopFromAnotherThreadEndsTheWaitAtOnce) {
  Pipe pipe;
  pipe.write("{\"id\":");  // part of a line, then silence
  std::stop_source stop;
  auto reading = std::async(std::launch::async,
                            [&] { return readLineWithDeadline(pipe.readEnd(), 64, 600'000, stop.get_token()); });
  // Whether the reader already waits for more or has yet to start, the stop ends the read.
  stop.request_stop();
  ASSERT_EQ(reading.wait_for(kWaitLimit), std::future_status::ready);
  EXPECT_EQ(reading.get(), std::unexpected(AppServerFailure::operationCancelled()));

  std::stop_source before;
  before.request_stop();
  pipe.write("1}\n");
  EXPECT_EQ(readLineWithDeadline(pipe.readEnd(), 64, 1'000, before.get_token()),
            std::unexpected(AppServerFailure::operationCancelled()));
}

TEST(ReadLineWithDeadline, ReportsTheSystemErrorOfAFailedRead) {
  const int directory = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  EXPECT_EQ(readLineWithDeadline(directory, 64, 1'000),
            std::unexpected(AppServerFailure::standardOutputReadFailed(EISDIR)));
  ::close(directory);
}

}  // namespace
}  // namespace wayfern
