#include "relay/business/business_failure_stream.hpp"

#include "relay/business/business_failure.hpp"

namespace relay {
namespace {

constexpr std::size_t kBusinessFrameLimit = 65536;
constexpr std::size_t kBusinessReadBuffer = 32768;

}  // namespace

std::string BusinessFailureStream::feed(std::string_view bytes) {
  std::string output;
  while (!bytes.empty()) {
    const auto feedAt = bytes.find('\n');
    const std::size_t room = kBusinessReadBuffer - line_.size();
    if (feedAt != std::string_view::npos && feedAt < room) {
      // A whole line in the input is looked at where it stands.
      if (line_.empty()) {
        takePiece(bytes.substr(0, feedAt + 1), output);
      } else {
        line_.append(bytes.substr(0, feedAt + 1));
        takePiece(line_, output);
        line_.clear();
      }
      bytes.remove_prefix(feedAt + 1);
      lineContinues_ = false;
      continue;
    }
    const std::size_t taken = std::min(room, bytes.size());
    line_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (line_.size() == kBusinessReadBuffer) {
      // A line longer than the read buffer is handed on in buffer-sized pieces.
      takePiece(line_, output);
      line_.clear();
      lineContinues_ = true;
    }
  }
  return output;
}

void BusinessFailureStream::takePiece(std::string_view piece, std::string& output) {
  const bool emptyLine = !lineContinues_ && (piece == "\n" || piece == "\r\n");
  if (!passThrough_) {
    if (frame_.size() + piece.size() > kBusinessFrameLimit) {
      output += frame_;
      frame_.clear();
      passThrough_ = true;
    } else {
      frame_ += piece;
    }
  }
  if (passThrough_) output += piece;
  if (emptyLine) {
    if (!passThrough_) {
      const auto rewritten = rewrittenBusinessFailureFrame(frame_);
      output += rewritten ? *rewritten : frame_;
    }
    frame_.clear();
    passThrough_ = false;
  }
}

std::string BusinessFailureStream::finish() {
  std::string rest = frame_ + line_;
  frame_.clear();
  line_.clear();
  return rest;
}

}  // namespace relay
