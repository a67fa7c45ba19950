#include "stand_ins/app_server/line_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace stand_in {
namespace {

constexpr std::size_t readBytes = 64 * 1024;

class LineSplitter {
 public:
  LineSplitter(std::size_t maximumLineBytes, LineConsumer& consumer)
      : maximumLineBytes_(maximumLineBytes), consumer_(consumer) {}

  void take(std::string_view data) {
    while (!data.empty()) {
      data = overlong_ ? continueOverlong(data) : splitLines(data);
    }
  }

  void finish() {
    if (overlong_) {
      consumer_.overlongLineEnded(overlongLength_);
    } else if (!buffer_.empty()) {
      consumer_.line(buffer_);
    }
  }

 private:
  // Returns the data after the overlong line's end, or nothing when the line goes on.
  std::string_view continueOverlong(std::string_view data) {
    const auto end = data.find('\n');
    if (end == std::string_view::npos) {
      consumer_.overlongPiece(data);
      overlongLength_ += data.size();
      return {};
    }
    consumer_.overlongPiece(data.substr(0, end + 1));
    consumer_.overlongLineEnded(overlongLength_ + end);
    overlong_ = false;
    return data.substr(end + 1);
  }

  // Appends the data and hands over every complete line; consumes all of it.
  std::string_view splitLines(std::string_view data) {
    std::size_t scanFrom = buffer_.size();
    buffer_.append(data);
    std::size_t lineStart = 0;
    for (auto end = buffer_.find('\n', scanFrom); end != std::string::npos; end = buffer_.find('\n', lineStart)) {
      const std::string_view line = std::string_view(buffer_).substr(lineStart, end + 1 - lineStart);
      if (end - lineStart > maximumLineBytes_) {
        consumer_.overlongPiece(line);
        consumer_.overlongLineEnded(end - lineStart);
      } else {
        consumer_.line(line);
      }
      lineStart = end + 1;
    }
    buffer_.erase(0, lineStart);
    if (buffer_.size() > maximumLineBytes_) {
      overlong_ = true;
      overlongLength_ = buffer_.size();
      consumer_.overlongPiece(buffer_);
      buffer_.clear();
    }
    return {};
  }

  std::size_t maximumLineBytes_;
  LineConsumer& consumer_;
  std::string buffer_;
  bool overlong_ = false;
  std::uint64_t overlongLength_ = 0;
};

}  // namespace

std::expected<void, ReadFailure> readLines(int descriptor, std::size_t maximumLineBytes, LineConsumer& consumer) {
  LineSplitter splitter(maximumLineBytes, consumer);
  std::vector<char> chunk(readBytes);
  for (;;) {
    consumer.beforeRead();
    const ssize_t count = ::read(descriptor, chunk.data(), chunk.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ReadFailure{errno});
    }
    if (count == 0) {
      splitter.finish();
      return {};
    }
    splitter.take(std::string_view(chunk.data(), static_cast<std::size_t>(count)));
  }
}

}  // namespace stand_in
