#include "browser_provider/mcp/browser_program_mcp_stdio.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/write_all.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/repeated_text.hpp"

namespace browser_provider {
namespace {

using foundation::UniqueDescriptor;
using foundation::testing::repeatedPiece;

struct Pipe {
  UniqueDescriptor readEnd;
  UniqueDescriptor writeEnd;
};

Pipe makePipe() {
  int descriptors[2];
  EXPECT_EQ(::pipe2(descriptors, O_CLOEXEC), 0);
  return {UniqueDescriptor(descriptors[0]), UniqueDescriptor(descriptors[1])};
}

std::unique_ptr<BrowserProgramMCPStdio> stdioOn(const Pipe& input, int output) {
  auto stdio = BrowserProgramMCPStdio::make(input.readEnd.get(), output);
  EXPECT_TRUE(stdio.has_value());
  return stdio ? std::move(*stdio) : nullptr;
}

std::vector<std::string> everyLine(BrowserProgramMCPStdio& stdio) {
  std::vector<std::string> lines;
  while (true) {
    auto line = stdio.readLine();
    EXPECT_TRUE(line.has_value());
    if (!line || !*line) return lines;
    lines.push_back(**line);
  }
}

struct SplitCase {
  const char* name;
  std::string input;
  std::vector<std::string> lines;
};

TEST(BrowserProgramMCPStdioTest, InputBecomesNonEmptyLinesWithoutTheirCarriageReturns) {
  const SplitCase cases[] = {
      {"blank lines and carriage returns skipped", "a\r\n\r\n\nb", {"a", "b"}},
      {"final line without a line feed", "one\ntwo", {"one", "two"}},
      {"final lone carriage return kept", "x\n\r", {"x", "\r"}},
      {"only the last carriage return is dropped", "a\r\r\n", {"a\r"}},
      {"carriage return inside a line kept", "a\rb\n", {"a\rb"}},
      {"nothing", "", {}},
  };
  for (const SplitCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    Pipe input = makePipe();
    ASSERT_TRUE(foundation::writeAll(input.writeEnd.get(), testCase.input).has_value());
    input.writeEnd.close();
    auto stdio = stdioOn(input, STDOUT_FILENO);
    EXPECT_EQ(everyLine(*stdio), testCase.lines);
    EXPECT_TRUE(stdio->reachedEndOfFile());
    // After the end, nothing more however often it is asked.
    EXPECT_EQ(stdio->readLine().value(), std::nullopt);
    EXPECT_TRUE(stdio->readAvailableLines().value().empty());
  }
}

TEST(BrowserProgramMCPStdioTest, LinesOfOneChunkAreHandedOutOneByOneAndTheAvailableReadNeverBlocks) {
  Pipe input = makePipe();
  auto stdio = stdioOn(input, STDOUT_FILENO);
  EXPECT_TRUE(stdio->readAvailableLines().value().empty());
  EXPECT_FALSE(stdio->reachedEndOfFile());

  ASSERT_TRUE(foundation::writeAll(input.writeEnd.get(), "1\n2\n3\n4\n5").has_value());
  EXPECT_EQ(stdio->readLine().value(), "1");
  EXPECT_EQ(stdio->readLine().value(), "2");
  // The rest arrived with the first read; the unfinished "5" stays pending.
  EXPECT_EQ(stdio->readAvailableLines().value(), (std::vector<std::string>{"3", "4"}));
  EXPECT_TRUE(stdio->readAvailableLines().value().empty());
  ASSERT_TRUE(foundation::writeAll(input.writeEnd.get(), "6\n").has_value());
  EXPECT_EQ(stdio->readLine().value(), "56");
}

TEST(BrowserProgramMCPStdioTest, PendingInputIsBoundedAfterEachChunk) {
  struct LimitCase {
    const char* name;
    std::string input;
    bool accepted;
  };
  const LimitCase cases[] = {
      // A line of 983,040 bytes leaves room for a whole further chunk before its line feed.
      {"983,040-byte line", repeatedPiece("a", 983'040) + "\nnext\n", true},
      {"remainder growing past the limit", repeatedPiece("b", kMaximumMCPPendingInputBytes + 1), false},
  };
  for (const LimitCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    Pipe input = makePipe();
    std::thread writer([&] {
      (void)foundation::writeAll(input.writeEnd.get(), testCase.input);
      input.writeEnd.close();
    });
    auto stdio = stdioOn(input, STDOUT_FILENO);
    auto first = stdio->readLine();
    writer.join();
    if (testCase.accepted) {
      ASSERT_TRUE(first.has_value());
      EXPECT_EQ(first->value().size(), 983'040u);
      EXPECT_EQ(stdio->readLine().value(), "next");
    } else {
      ASSERT_FALSE(first.has_value());
      EXPECT_EQ(first.error(), BrowserProgramFailure::resourceLimit(BrowserProgramResource::mcpMessageBytes,
                                                                    kMaximumMCPPendingInputBytes));
    }
  }
}

TEST(BrowserProgramMCPStdioTest, InputOverTheLimitStaysRefusedWithoutWaitingForMore) {
  Pipe input = makePipe();
  auto stdio = stdioOn(input, STDOUT_FILENO);
  const std::string remainder = repeatedPiece("r", kMaximumMCPPendingInputBytes + 1);
  std::thread writer([&] { (void)foundation::writeAll(input.writeEnd.get(), remainder); });
  std::expected<std::vector<std::string>, BrowserProgramFailure> available;
  do {
    available = stdio->readAvailableLines();
  } while (available.has_value());
  writer.join();
  const BrowserProgramFailure limit =
      BrowserProgramFailure::resourceLimit(BrowserProgramResource::mcpMessageBytes, kMaximumMCPPendingInputBytes);
  EXPECT_EQ(available.error(), limit);
  // Nothing more arrives and the input stays open: the blocking read must still refuse at once.
  const auto line = stdio->readLine();
  ASSERT_FALSE(line.has_value());
  EXPECT_EQ(line.error(), limit);
}

TEST(BrowserProgramMCPStdioTest, SendWritesOneCanonicalLineUpToTheOutgoingLimit) {
  struct SendCase {
    const char* name;
    std::size_t encodedBytes;
    bool written;
  };
  const SendCase cases[] = {
      {"exactly the limit", kMaximumMCPOutgoingMessageBytes, true},
      {"one byte more", kMaximumMCPOutgoingMessageBytes + 1, false},
  };
  for (const SendCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    Pipe input = makePipe();
    Pipe output = makePipe();
    auto stdio = stdioOn(input, output.writeEnd.get());
    // A JSON string: its two quotes and its letters.
    const BrowserProgramJSONValue message(repeatedPiece("m", testCase.encodedBytes - 2));
    std::string received;
    std::thread reader([&] {
      foundation::testing::PipeReader pipeReader(output.readEnd.get());
      received = pipeReader.readToEnd().value_or("");
    });
    const auto sent = stdio->send(message);
    output.writeEnd.close();
    reader.join();
    if (testCase.written) {
      EXPECT_TRUE(sent.has_value());
      EXPECT_EQ(received.size(), testCase.encodedBytes + 1);
      EXPECT_EQ(received.back(), '\n');
    } else {
      ASSERT_FALSE(sent.has_value());
      EXPECT_EQ(sent.error(), BrowserProgramFailure::resourceLimit(BrowserProgramResource::mcpResponseBytes,
                                                                   kMaximumMCPOutgoingMessageBytes));
      EXPECT_TRUE(received.empty());
    }
  }

  Pipe input = makePipe();
  Pipe output = makePipe();
  auto stdio = stdioOn(input, output.writeEnd.get());
  ASSERT_TRUE(stdio->send(foundation::Json(foundation::JsonObject{{"b", 1}, {"a", "x/y"}})).has_value());
  EXPECT_EQ(foundation::testing::PipeReader(output.readEnd.get()).readLine(), R"({"a":"x/y","b":1})");
}

std::atomic<int> signalsDelivered = 0;
void countSignal(int) { ++signalsDelivered; }

TEST(BrowserProgramMCPStdioTest, InterruptedWritesResumeAtTheUnwrittenByte) {
  // A handler without SA_RESTART, so a write blocked on the full pipe is interrupted.
  struct sigaction action {};
  action.sa_handler = countSignal;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

  Pipe input = makePipe();
  Pipe output = makePipe();
  auto stdio = stdioOn(input, output.writeEnd.get());
  std::string text;
  for (int index = 0; index < 200'000; ++index) text += static_cast<char>('a' + index % 26);
  const BrowserProgramJSONValue message(text);
  std::atomic<bool> done = false;
  const pthread_t writerThread = ::pthread_self();
  std::thread interrupter([&] {
    while (!done) {
      ::pthread_kill(writerThread, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::string received;
  std::thread reader([&] {
    foundation::testing::PipeReader pipeReader(output.readEnd.get());
    while (received.size() < text.size() + 3) {
      // Slow reads keep the writer blocked on a full pipe, where the signals find it.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const std::string piece = pipeReader.readBytes(4'096);
      if (piece.empty()) break;
      received += piece;
    }
  });
  const auto sent = stdio->send(message);
  done = true;
  output.writeEnd.close();
  reader.join();
  interrupter.join();
  ASSERT_EQ(::sigaction(SIGUSR1, &previous, nullptr), 0);
  EXPECT_GT(signalsDelivered.load(), 0);
  EXPECT_TRUE(sent.has_value());
  EXPECT_EQ(received, "\"" + text + "\"\n");
}

TEST(BrowserProgramMCPStdioTest, DescriptorFailuresAreReportedAsTransportFailures) {
  // A descriptor that is not open cannot be configured.
  Pipe closed = makePipe();
  const int number = closed.readEnd.get();
  closed.readEnd.close();
  auto unconfigured = BrowserProgramMCPStdio::make(number, STDOUT_FILENO);
  ASSERT_FALSE(unconfigured.has_value());
  EXPECT_EQ(unconfigured.error(), BrowserProgramFailure::mcpProtocolViolation("unable to configure stdin"));

  // A directory polls readable and fails every read.
  UniqueDescriptor directory(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  auto onDirectory = BrowserProgramMCPStdio::make(directory.get(), STDOUT_FILENO);
  ASSERT_TRUE(onDirectory.has_value());
  const auto line = (*onDirectory)->readLine();
  ASSERT_FALSE(line.has_value());
  EXPECT_EQ(line.error(), BrowserProgramFailure::mcpProtocolViolation("stdin read failed"));

  // A pipe nobody reads any more.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
  Pipe input = makePipe();
  Pipe output = makePipe();
  output.readEnd.close();
  auto stdio = stdioOn(input, output.writeEnd.get());
  const auto sent = stdio->send(BrowserProgramJSONValue(1));
  ASSERT_EQ(::sigaction(SIGPIPE, &previous, nullptr), 0);
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error(), BrowserProgramFailure::mcpWriteFailed(EPIPE));
}

}  // namespace
}  // namespace browser_provider
