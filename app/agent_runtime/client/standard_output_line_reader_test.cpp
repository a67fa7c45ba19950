#include "app/agent_runtime/client/standard_output_line_reader.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "app/agent_runtime/client/app_server_client_test_harness.hpp"
#include "foundation/files/write_all.hpp"
#include "platform/broken_pipe_signal.hpp"

namespace wayfern {
namespace {

using testing::TestPipe;
using ReadResult = std::expected<std::string, std::optional<VadedClientFailure>>;

VadedClientFailure tooLong(std::int64_t limit, std::int64_t actual) {
  return VadedClientFailure::protocolFailure(VadedProtocolFailure::lineByteLimitExceeded(limit, actual));
}
const VadedClientFailure closed = VadedClientFailure::disconnected(VadedClientDisconnectReason::standardOutputClosed());

// Everything the reader gives for `bytes` (written at once, then the pipe closed), up to its first failure.
std::vector<ReadResult> readAll(std::string_view bytes, std::int64_t limit) {
  TestPipe output;
  TestPipe wake;
  EXPECT_TRUE(foundation::writeAll(output.writeEnd, bytes));
  output.closeWriteEnd();
  StandardOutputLineReader reader(output.readEnd, wake.readEnd, limit);
  std::vector<ReadResult> results;
  for (;;) {
    auto line = reader.readStandardOutputLine();
    if (!line) {
      results.emplace_back(std::unexpected(line.error()));
      return results;
    }
    results.emplace_back(std::string(*line));
  }
}

TEST(StandardOutputLineReader, SplitsLinesAndFailsAsTheRulesSay) {
  struct Case {
    const char* name;
    std::string bytes;
    std::int64_t limit;
    std::vector<ReadResult> expected;
  };
  const Case cases[] = {
      {"lines, a carriage return kept", "a\r\n\nbc\n", 10, {"a\r", "", "bc", std::unexpected(closed)}},
      {"a partial last line is dropped", "a\npartial", 10, {"a", std::unexpected(closed)}},
      {"a line of exactly the limit", "12345\n", 5, {"12345", std::unexpected(closed)}},
      {"a line one over the limit", "123456\n", 5, {std::unexpected(tooLong(5, 6))}},
      {"over the limit without a line feed", "1234567", 5, {std::unexpected(tooLong(5, 7))}},
      {"nothing", "", 5, {std::unexpected(closed)}},
  };
  for (const Case& c : cases) EXPECT_EQ(readAll(c.bytes, c.limit), c.expected) << c.name;
}

TEST(StandardOutputLineReader, AssemblesALineThatTakesManyReads) {
  TestPipe output;
  TestPipe wake;
  const std::string longLine(1'000'000, 'x');
  std::thread writer([&] {
    EXPECT_TRUE(foundation::writeAll(output.writeEnd, longLine + "\nnext\n"));
    output.closeWriteEnd();
  });
  StandardOutputLineReader reader(output.readEnd, wake.readEnd, 2'000'000);
  EXPECT_EQ(reader.readStandardOutputLine(), longLine);
  EXPECT_EQ(reader.readStandardOutputLine(), "next");
  writer.join();
}

TEST(StandardOutputLineReader, StopsWhenWokenAndReportsReadErrors) {
  TestPipe output;
  TestPipe wake;
  StandardOutputLineReader stopped(output.readEnd, wake.readEnd, 10);
  ASSERT_TRUE(foundation::writeAll(wake.writeEnd, "!"));
  EXPECT_EQ(stopped.readStandardOutputLine(), std::unexpected(std::nullopt));

  // A directory polls readable and fails to read.
  const int directory = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  TestPipe quiet;
  StandardOutputLineReader failing(directory, quiet.readEnd, 10);
  EXPECT_EQ(
      failing.readStandardOutputLine(),
      std::unexpected(VadedClientFailure::disconnected(VadedClientDisconnectReason::standardOutputReadFailed(EISDIR))));
  ::close(directory);
}

TEST(WriteAll, WritesEverythingOrSaysWhyNot) {
  TestPipe pipe;
  const std::string bytes(1'000'000, 'w');
  std::string received;
  std::thread drain([&] {
    char chunk[65'536];
    for (ssize_t count; (count = ::read(pipe.readEnd, chunk, sizeof chunk)) > 0;) {
      received.append(chunk, static_cast<std::size_t>(count));
    }
  });
  EXPECT_TRUE(foundation::writeAll(pipe.writeEnd, bytes));
  pipe.closeWriteEnd();
  drain.join();
  EXPECT_EQ(received, bytes);

  platform::ignoreBrokenPipeSignal();
  TestPipe abandoned;
  abandoned.closeReadEnd();
  EXPECT_EQ(foundation::writeAll(abandoned.writeEnd, "x"), std::unexpected(EPIPE));
}

}  // namespace
}  // namespace wayfern
