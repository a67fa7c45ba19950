#include "app/agent_runtime/client/standard_output_line_reader.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

VadedClientFailure lineTooLong(std::size_t limit, std::size_t actual) {
  return VadedClientFailure::protocolFailure(
      VadedProtocolFailure::lineByteLimitExceeded(static_cast<std::int64_t>(limit), static_cast<std::int64_t>(actual)));
}

VadedClientFailure readFailed(int errorNumber) {
  return VadedClientFailure::disconnected(VadedClientDisconnectReason::standardOutputReadFailed(errorNumber));
}

}  // namespace

StandardOutputLineReader::StandardOutputLineReader(int outputDescriptor, int wakeDescriptor,
                                                   std::int64_t maximumLineByteCount)
    : outputDescriptor_(outputDescriptor),
      wakeDescriptor_(wakeDescriptor),
      maximumLineByteCount_(static_cast<std::size_t>(
          foundation::requireAtLeastOne(maximumLineByteCount, "the line limit of the app-server output"))) {}

std::expected<std::string_view, std::optional<VadedClientFailure>> StandardOutputLineReader::readStandardOutputLine() {
  for (;;) {
    if (scanOffset_ < end_) {
      const void* lineFeed = std::memchr(buffer_.data() + scanOffset_, '\n', end_ - scanOffset_);
      if (lineFeed != nullptr) {
        const std::size_t lineEnd = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - buffer_.data());
        const std::string_view line(buffer_.data() + lineStart_, lineEnd - lineStart_);
        lineStart_ = lineEnd + 1;
        scanOffset_ = lineStart_;
        if (line.size() > maximumLineByteCount_)
          return std::unexpected(lineTooLong(maximumLineByteCount_, line.size()));
        return line;
      }
      scanOffset_ = end_;
    }
    const std::size_t buffered = end_ - lineStart_;
    if (buffered > maximumLineByteCount_) return std::unexpected(lineTooLong(maximumLineByteCount_, buffered));
    if (auto read = readMore(); !read) return std::unexpected(std::move(read.error()));
  }
}

std::expected<void, std::optional<VadedClientFailure>> StandardOutputLineReader::readMore() {
  pollfd waits[2] = {{outputDescriptor_, POLLIN, 0}, {wakeDescriptor_, POLLIN, 0}};
  while (::poll(waits, 2, -1) < 0) {
    if (errno != EINTR) return std::unexpected(readFailed(errno));
  }
  if (waits[1].revents != 0) return std::unexpected(std::nullopt);
  if ((waits[0].revents & POLLNVAL) != 0) return std::unexpected(readFailed(EBADF));
  makeRoomForOneRead();
  for (;;) {
    const ssize_t count = ::read(outputDescriptor_, buffer_.data() + end_, readChunkByteCount);
    if (count > 0) {
      end_ += static_cast<std::size_t>(count);
      return {};
    }
    if (count == 0) {
      return std::unexpected(VadedClientFailure::disconnected(VadedClientDisconnectReason::standardOutputClosed()));
    }
    if (errno != EINTR) return std::unexpected(readFailed(errno));
  }
}

void StandardOutputLineReader::makeRoomForOneRead() {
  // Lines already handed out are dropped here, once per read rather than once per line.
  if (lineStart_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + lineStart_, end_ - lineStart_);
    end_ -= lineStart_;
    scanOffset_ -= lineStart_;
    lineStart_ = 0;
  }
  const std::size_t needed = end_ + readChunkByteCount;
  if (buffer_.size() >= needed) return;
  // Doubling, but never beyond what the longest acceptable line plus one read needs.
  const std::size_t ceiling = maximumLineByteCount_ + 1 + readChunkByteCount;
  buffer_.resize(std::max(needed, std::min(buffer_.size() * 2, ceiling)));
}

}  // namespace wayfern
