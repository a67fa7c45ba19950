#include "relay/control/control_line_reader.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace relay {
namespace {

constexpr std::size_t kInitialControlBuffer = 4096;

std::string lineWithoutCarriageReturn(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return std::string(line);
}

}  // namespace

ControlLineReader::ControlLineReader(int descriptor, int stopDescriptor)
    : descriptor_(descriptor), stopDescriptor_(stopDescriptor), buffer_(kInitialControlBuffer, '\0') {}

std::expected<std::optional<std::string>, std::string> ControlLineReader::next() {
  std::size_t searched = start_;
  for (;;) {
    const std::string_view pending(buffer_.data() + start_, end_ - start_);
    if (const auto feed = pending.find('\n', searched - start_); feed != std::string_view::npos) {
      std::string line = lineWithoutCarriageReturn(pending.substr(0, feed));
      start_ += feed + 1;
      return line;
    }
    searched = end_;
    if (endOfInput_) {
      if (pending.empty()) return std::optional<std::string>();
      std::string line = lineWithoutCarriageReturn(pending);
      start_ = end_;
      return line;
    }
    if (pending.size() >= kControlLineLimit) return std::unexpected("control line exceeds 65536 bytes");
    if (end_ == buffer_.size()) {
      if (start_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + start_, pending.size());
        end_ = pending.size();
        searched -= start_;
        start_ = 0;
      }
      if (end_ == buffer_.size()) buffer_.resize(std::min(buffer_.size() * 2, kControlLineLimit));
    }
    if (stopDescriptor_ >= 0) {
      pollfd watched[2] = {{descriptor_, POLLIN, 0}, {stopDescriptor_, POLLIN, 0}};
      if (::poll(watched, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(std::string("control input poll failed: ") + std::strerror(errno));
      }
      if (watched[1].revents != 0) {
        endOfInput_ = true;
        continue;
      }
    }
    const ssize_t count = ::read(descriptor_, buffer_.data() + end_, buffer_.size() - end_);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string("control input read failed: ") + std::strerror(errno));
    }
    if (count == 0) {
      endOfInput_ = true;
    } else {
      end_ += static_cast<std::size_t>(count);
    }
  }
}

}  // namespace relay
