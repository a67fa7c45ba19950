#include "native_host/protocol/framed_descriptor_channel.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "foundation/framing/length_prefixed_frames.hpp"

namespace native_host {
namespace {

constexpr std::size_t kReadPiece = 65'536;
constexpr std::size_t kCompactAfterConsumed = 65'535;
constexpr std::size_t kDiscardAfterWrittenFrames = 63;
constexpr std::int64_t kLargestEncodableFrame = 4'294'967'295;

using FramedFailure = CorvaneZurireviFramedDescriptorFailure;

std::uint32_t littleEndianLength(const char* header) {
  const auto byte = [&](int index) { return static_cast<std::uint32_t>(static_cast<unsigned char>(header[index])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// Smaller payloads are copied behind their header, so a frame takes one write.
constexpr std::size_t kLargestCopiedPayload = 65'536;

std::string frameHeader(std::size_t payloadBytes) {
  std::string header;
  const auto length = static_cast<std::uint32_t>(payloadBytes);
  for (int shift = 0; shift < 32; shift += 8) header.push_back(static_cast<char>((length >> shift) & 0xFF));
  return header;
}

std::string encodedFrame(std::string_view payload) {
  std::string frame = frameHeader(payload.size());
  frame.reserve(4 + payload.size());
  frame.append(payload);
  return frame;
}

}  // namespace

DescriptorCalls DescriptorCalls::system() {
  return {.read = [](int descriptor, void* buffer, std::size_t size) { return ::read(descriptor, buffer, size); },
          .write = [](int descriptor, const void* buffer, std::size_t size) {
            return ::write(descriptor, buffer, size);
          }};
}

DescriptorCalls DescriptorCalls::socket() {
  return {.read = [](int descriptor, void* buffer, std::size_t size) { return ::read(descriptor, buffer, size); },
          .write = [](int descriptor, const void* buffer, std::size_t size) {
            return ::send(descriptor, buffer, size, MSG_NOSIGNAL);
          }};
}

CorvaneZurireviFramedDescriptorChannel::CorvaneZurireviFramedDescriptorChannel(int descriptor, FrameLimits limits,
                                                                               DescriptorCalls calls)
    : descriptor_(descriptor), limits_(limits), calls_(std::move(calls)) {}

std::expected<ReadFrames, FramedFailure> CorvaneZurireviFramedDescriptorChannel::readAvailableFrames() {
  ReadFrames result;
  for (;;) {
    // Straight into the buffer, whose room a large frame's header has already made.
    const std::size_t before = inboundBuffer_.size();
    const std::size_t room = std::max(kReadPiece, inboundBuffer_.capacity() - before);
    ::ssize_t count = 0;
    inboundBuffer_.resize_and_overwrite(before + room, [&](char* data, std::size_t) {
      count = calls_.read(descriptor_, data + before, room);
      return before + (count > 0 ? static_cast<std::size_t>(count) : 0);
    });
    if (count > 0) {
      if (auto split = splitFrames(result.frames); !split) return std::unexpected(split.error());
      continue;
    }
    if (count == 0) {
      const auto unconsumed = inboundBuffer_.size() - inboundOffset_ + (headlessFrameBytes_ > 0 ? 4 : 0);
      if (unconsumed > 0) return std::unexpected(FramedFailure::truncatedFrame({static_cast<std::int64_t>(unconsumed)}));
      result.ended = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    return std::unexpected(FramedFailure::readFailed({errno}));
  }
  compactInbound(result.ended);
  return result;
}

std::expected<void, FramedFailure> CorvaneZurireviFramedDescriptorChannel::splitFrames(std::vector<std::string>& frames) {
  if (headlessFrameBytes_ > 0) {
    if (inboundBuffer_.size() < headlessFrameBytes_) return {};
    const std::size_t size = std::exchange(headlessFrameBytes_, 0);
    if (inboundBuffer_.size() == size) {
      // The buffer is just this payload: it is handed on, not copied.
      frames.push_back(std::move(inboundBuffer_));
      inboundBuffer_ = std::string();
      return {};
    }
    frames.emplace_back(inboundBuffer_, 0, size);
    inboundOffset_ = size;
  }
  while (inboundBuffer_.size() - inboundOffset_ >= 4) {
    const std::int64_t length = littleEndianLength(inboundBuffer_.data() + inboundOffset_);
    // Decided on the header alone, before the payload arrives.
    if (length == 0) return std::unexpected(FramedFailure::emptyFrame());
    if (length > limits_.maximumInboundFrameBytes) {
      return std::unexpected(FramedFailure::frameTooLarge({length, limits_.maximumInboundFrameBytes}));
    }
    const auto size = static_cast<std::size_t>(length);
    if (inboundBuffer_.size() - inboundOffset_ - 4 < size) {
      if (size > kLargestCopiedPayload) {
        // A large frame's header is dropped while little of its payload has come, and room made for the
        // rest: the payload then arrives where it is handed on, never moved or copied whole.
        inboundBuffer_.erase(0, inboundOffset_ + 4);
        inboundOffset_ = 0;
        inboundBuffer_.reserve(size);
        foundation::adviseHugePagesForBodyRoom(inboundBuffer_.data(), inboundBuffer_.capacity());
        headlessFrameBytes_ = size;
        return {};
      }
      inboundBuffer_.reserve(inboundOffset_ + 4 + size);
      break;
    }
    frames.emplace_back(inboundBuffer_, inboundOffset_ + 4, size);
    inboundOffset_ += 4 + size;
  }
  compactInbound(false);
  return {};
}

void CorvaneZurireviFramedDescriptorChannel::compactInbound(bool force) {
  if (inboundOffset_ > 0 && (force || inboundOffset_ > kCompactAfterConsumed)) {
    inboundBuffer_.erase(0, inboundOffset_);
    inboundOffset_ = 0;
  }
}

std::expected<void, FramedFailure> CorvaneZurireviFramedDescriptorChannel::checkEnqueue(
    std::size_t count, const std::function<std::size_t(std::size_t)>& payloadBytes, std::int64_t& newBytes) const {
  newBytes = 0;
  for (std::size_t index = 0; index < count; ++index) {
    const auto length = static_cast<std::int64_t>(payloadBytes(index));
    if (length == 0) return std::unexpected(FramedFailure::emptyFrame());
    if (length > limits_.maximumInboundFrameBytes) {
      return std::unexpected(FramedFailure::frameTooLarge({length, limits_.maximumInboundFrameBytes}));
    }
    if (length > kLargestEncodableFrame) return std::unexpected(FramedFailure::frameTooLarge({length, kLargestEncodableFrame}));
    newBytes += 4 + length;
  }
  const auto queuedFrames = static_cast<std::int64_t>(outboundFrames_.size() - outboundFrameOffset_);
  if (queuedFrames + static_cast<std::int64_t>(count) > limits_.maximumQueuedFrames) {
    return std::unexpected(
        FramedFailure::queueLimit({CorvaneZurireviNativeHostBridgeResource::queuedFrames, limits_.maximumQueuedFrames}));
  }
  if (queuedBytes_ + newBytes > limits_.maximumQueuedBytes) {
    return std::unexpected(
        FramedFailure::queueLimit({CorvaneZurireviNativeHostBridgeResource::queuedBytes, limits_.maximumQueuedBytes}));
  }
  return {};
}

std::expected<void, FramedFailure> CorvaneZurireviFramedDescriptorChannel::enqueueFrames(
    std::span<const std::string> payloads, std::optional<std::string> requestID) {
  std::int64_t newBytes = 0;
  const auto sizes = [&](std::size_t index) { return payloads[index].size(); };
  if (auto checked = checkEnqueue(payloads.size(), sizes, newBytes); !checked) return checked;
  for (const auto& payload : payloads) outboundFrames_.push_back({{}, encodedFrame(payload), requestID, 0});
  queuedBytes_ += newBytes;
  return {};
}

std::expected<void, FramedFailure> CorvaneZurireviFramedDescriptorChannel::enqueueFrames(
    std::vector<std::string>&& payloads, std::optional<std::string> requestID) {
  std::int64_t newBytes = 0;
  const auto sizes = [&](std::size_t index) { return payloads[index].size(); };
  if (auto checked = checkEnqueue(payloads.size(), sizes, newBytes); !checked) return checked;
  for (auto& payload : payloads) {
    if (payload.size() <= kLargestCopiedPayload) {
      outboundFrames_.push_back({{}, encodedFrame(payload), requestID, 0});
    } else {
      outboundFrames_.push_back({frameHeader(payload.size()), std::move(payload), requestID, 0});
    }
  }
  queuedBytes_ += newBytes;
  return {};
}

std::expected<void, FramedFailure> CorvaneZurireviFramedDescriptorChannel::enqueueFrames(
    std::shared_ptr<const OutboundPayloads> payloads, std::optional<std::string> requestID) {
  std::int64_t newBytes = 0;
  std::vector<std::size_t> sizes(payloads->count());
  for (std::size_t index = 0; index < sizes.size(); ++index) sizes[index] = payloads->payloadBytes(index);
  if (auto checked = checkEnqueue(sizes.size(), [&](std::size_t index) { return sizes[index]; }, newBytes); !checked) {
    return checked;
  }
  for (std::size_t index = 0; index < sizes.size(); ++index) {
    outboundFrames_.push_back({{}, {}, requestID, 0, payloads, index, sizes[index]});
  }
  queuedBytes_ += newBytes;
  return {};
}

void CorvaneZurireviFramedDescriptorChannel::writeFromSource(OutboundFrame& frame) {
  frame.data = std::move(sourceRoom_);
  frame.data.clear();
  frame.data.append(frameHeader(frame.sourceBytes));
  frame.source->appendPayload(frame.sourceIndex, frame.data);
}

std::expected<std::vector<std::string>, FramedFailure> CorvaneZurireviFramedDescriptorChannel::writeQueuedFrames() {
  std::vector<std::string> started;
  while (outboundFrameOffset_ < outboundFrames_.size()) {
    auto& frame = outboundFrames_[outboundFrameOffset_];
    if (frame.source && frame.data.empty()) writeFromSource(frame);
    const bool inHeader = frame.offset < frame.header.size();
    const std::string& piece = inHeader ? frame.header : frame.data;
    const std::size_t within = inHeader ? frame.offset : frame.offset - frame.header.size();
    const auto count = calls_.write(descriptor_, piece.data() + within, piece.size() - within);
    if (count > 0) {
      if (frame.offset == 0 && frame.requestID) started.push_back(*frame.requestID);
      frame.offset += static_cast<std::size_t>(count);
      queuedBytes_ -= count;
      if (frame.offset == frame.size()) {
        ++outboundFrameOffset_;
        // The room goes to the source's next frame, and the source's text is let go with its last.
        if (frame.source) {
          sourceRoom_ = std::move(frame.data);
          frame.source.reset();
        }
      }
      continue;
    }
    if (count == 0) return std::unexpected(FramedFailure::writeFailed({errno}));
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    return std::unexpected(FramedFailure::writeFailed({errno}));
  }
  discardWrittenFrames();
  return started;
}

void CorvaneZurireviFramedDescriptorChannel::discardWrittenFrames() {
  if (outboundFrameOffset_ > 0 &&
      (outboundFrameOffset_ > kDiscardAfterWrittenFrames || outboundFrameOffset_ == outboundFrames_.size())) {
    outboundFrames_.erase(outboundFrames_.begin(),
                          outboundFrames_.begin() + static_cast<std::ptrdiff_t>(outboundFrameOffset_));
    outboundFrameOffset_ = 0;
  }
}

bool CorvaneZurireviFramedDescriptorChannel::cancelQueuedFrames(std::string_view requestID) {
  const auto first = outboundFrames_.begin() + static_cast<std::ptrdiff_t>(outboundFrameOffset_);
  const auto belongs = [&](const OutboundFrame& frame) { return frame.requestID && *frame.requestID == requestID; };
  // A frame is never cut off mid-way.
  if (std::any_of(first, outboundFrames_.end(), [&](const OutboundFrame& frame) {
        return belongs(frame) && frame.offset > 0;
      })) {
    return false;
  }
  std::int64_t removedBytes = 0;
  for (auto frame = first; frame != outboundFrames_.end(); ++frame) {
    if (belongs(*frame)) removedBytes += static_cast<std::int64_t>(frame->size());
  }
  if (removedBytes == 0) return false;
  outboundFrames_.erase(std::remove_if(first, outboundFrames_.end(), belongs), outboundFrames_.end());
  queuedBytes_ -= removedBytes;
  return true;
}

}  // namespace native_host
