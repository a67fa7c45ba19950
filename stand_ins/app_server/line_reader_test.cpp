#include "stand_ins/app_server/line_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "foundation/testing/temporary_directory.hpp"

namespace stand_in {
namespace {

// What the reader handed over, as text: "line:<bytes>" for whole lines, "long:<length>" for an
// overlong line (whose pieces are collected separately).
class RecordingConsumer final : public LineConsumer {
 public:
  void line(std::string_view bytes) override {
    events.push_back("line:" + std::string(bytes));
    allBytes += bytes;
  }
  void overlongPiece(std::string_view bytes) override {
    overlongBytes += bytes;
    allBytes += bytes;
  }
  void overlongLineEnded(std::uint64_t length) override { events.push_back("long:" + std::to_string(length)); }

  std::vector<std::string> events;
  std::string overlongBytes;
  std::string allBytes;
};

RecordingConsumer readFile(std::string_view content, std::size_t limit) {
  foundation::testing::TemporaryDirectory directory;
  const auto path = directory.path() / "input";
  foundation::testing::writeTestFile(path, content);
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(descriptor, 0);
  RecordingConsumer consumer;
  EXPECT_TRUE(readLines(descriptor, limit, consumer).has_value());
  ::close(descriptor);
  EXPECT_EQ(consumer.allBytes, content) << "every byte reaches the consumer once, in order";
  return consumer;
}

using Events = std::vector<std::string>;

TEST(LineReader, HandsOverLinesWithTheirLineFeeds) {
  const struct {
    std::string content;
    Events events;
  } cases[] = {
      {"", {}},
      {"\n", {"line:\n"}},
      {"a\n\nb\r\n", {"line:a\n", "line:\n", "line:b\r\n"}},
      {"a\nlast", {"line:a\n", "line:last"}},
      {"12345678\n", {"line:12345678\n"}},  // exactly the limit
  };
  for (const auto& [content, events] : cases) {
    EXPECT_EQ(readFile(content, 8).events, events) << content;
  }
}

TEST(LineReader, LinesPastTheLimitArriveInPiecesAndReadingGoesOn) {
  const auto consumer = readFile("123456789\nok\n0123456789abcdef\nend", 8);
  EXPECT_EQ(consumer.events, (Events{"long:9", "line:ok\n", "long:16", "line:end"}));
  EXPECT_EQ(consumer.overlongBytes, "123456789\n0123456789abcdef\n");

  EXPECT_EQ(readFile("0123456789", 8).events, Events{"long:10"}) << "an overlong last line without line feed";
}

TEST(LineReader, LinesLongerThanOneReadStayWhole) {
  const std::string longLine(300'000, 'y');
  const auto consumer = readFile(longLine + "\nshort\n" + longLine + longLine + "\n", 700'000);
  EXPECT_EQ(consumer.events, (Events{"line:" + longLine + "\n", "line:short\n", "line:" + longLine + longLine + "\n"}));

  const auto limited = readFile(longLine + "\nafter\n", 100'000);
  EXPECT_EQ(limited.events, (Events{"long:300000", "line:after\n"}));
}

TEST(LineReader, AReadErrorIsReported) {
  RecordingConsumer consumer;
  EXPECT_EQ(readLines(-1, 8, consumer), std::unexpected(ReadFailure{EBADF}));
}

}  // namespace
}  // namespace stand_in
