#include "browser_provider/mcp/browser_program_mcp_stdio.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <utility>

#include "foundation/files/write_all.hpp"

namespace browser_provider {

namespace {

BrowserProgramFailure pendingInputLimitFailure() {
  return BrowserProgramFailure::resourceLimit(BrowserProgramResource::mcpMessageBytes, kMaximumMCPPendingInputBytes);
}

}  // namespace

std::expected<std::unique_ptr<BrowserProgramMCPStdio>, BrowserProgramFailure> BrowserProgramMCPStdio::make(
    int inputDescriptor, int outputDescriptor) {
  const int flags = ::fcntl(inputDescriptor, F_GETFL);
  if (flags < 0 || ::fcntl(inputDescriptor, F_SETFL, flags | O_NONBLOCK) < 0) {
    return std::unexpected(BrowserProgramFailure::mcpProtocolViolation("unable to configure stdin"));
  }
  return std::unique_ptr<BrowserProgramMCPStdio>(new BrowserProgramMCPStdio(inputDescriptor, outputDescriptor));
}

std::expected<void, BrowserProgramFailure> BrowserProgramMCPStdio::fill() {
  if (pendingInputOverLimit()) return std::unexpected(pendingInputLimitFailure());
  std::array<char, kMCPReadChunkBytes> chunk;
  while (true) {
    const ssize_t count = ::read(inputDescriptor_, chunk.data(), chunk.size());
    if (count > 0) {
      buffer_.append(chunk.data(), static_cast<std::size_t>(count));
      if (pendingInputOverLimit()) return std::unexpected(pendingInputLimitFailure());
      splitLines();
      continue;
    }
    if (count == 0) {
      reachedEndOfFile_ = true;
      // The last line needs no line feed, and keeps even a lone carriage return.
      if (!buffer_.empty()) lines_.push_back(std::exchange(buffer_, {}));
      return {};
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
    return std::unexpected(BrowserProgramFailure::mcpProtocolViolation("stdin read failed"));
  }
}

void BrowserProgramMCPStdio::splitLines() {
  std::size_t start = 0;
  for (std::size_t end = buffer_.find('\n'); end != std::string::npos; end = buffer_.find('\n', start)) {
    std::string_view line(buffer_.data() + start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) lines_.emplace_back(line);
    start = end + 1;
  }
  buffer_.erase(0, start);
}

void BrowserProgramMCPStdio::compactLines() {
  lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(lineOffset_));
  lineOffset_ = 0;
}

std::expected<std::optional<std::string>, BrowserProgramFailure> BrowserProgramMCPStdio::readLine() {
  while (true) {
    if (lineOffset_ < lines_.size()) return std::move(lines_[lineOffset_++]);
    compactLines();
    if (reachedEndOfFile_) return std::nullopt;
    // Waiting would only add to bytes already refused.
    if (pendingInputOverLimit()) return std::unexpected(pendingInputLimitFailure());
    pollfd input{inputDescriptor_, POLLIN, 0};
    if (::poll(&input, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(BrowserProgramFailure::mcpProtocolViolation("stdin poll failed"));
    }
    if (auto filled = fill(); !filled) return std::unexpected(std::move(filled.error()));
  }
}

std::expected<std::vector<std::string>, BrowserProgramFailure> BrowserProgramMCPStdio::readAvailableLines() {
  if (auto filled = fill(); !filled) return std::unexpected(std::move(filled.error()));
  std::vector<std::string> taken(std::make_move_iterator(lines_.begin() + static_cast<std::ptrdiff_t>(lineOffset_)),
                                 std::make_move_iterator(lines_.end()));
  lines_.clear();
  lineOffset_ = 0;
  return taken;
}

std::expected<void, BrowserProgramFailure> BrowserProgramMCPStdio::send(const BrowserProgramJSONValue& message) {
  std::optional<std::string> encoded = encodedData(message);
  if (!encoded) return std::unexpected(BrowserProgramFailure::mcpProtocolViolation("message has no JSON text"));
  if (encoded->size() > kMaximumMCPOutgoingMessageBytes) {
    return std::unexpected(
        BrowserProgramFailure::resourceLimit(BrowserProgramResource::mcpResponseBytes, kMaximumMCPOutgoingMessageBytes));
  }
  encoded->push_back('\n');
  if (auto written = foundation::writeAll(outputDescriptor_, *encoded); !written) {
    return std::unexpected(BrowserProgramFailure::mcpWriteFailed(written.error()));
  }
  return {};
}

}  // namespace browser_provider
