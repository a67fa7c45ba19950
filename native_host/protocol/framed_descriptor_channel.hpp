#pragma once
// Framed input and output on one non-blocking descriptor: standard input, standard output or the one
// client socket. A frame is a 4-byte little-endian length N (never 0) and N payload bytes. The channel
// splits what it reads into frames, queues outgoing frames within its limits, writes them as far as the
// descriptor takes them, tells which request's frames started, and withdraws a request's frames that
// have not started. It never opens or closes its descriptor.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native_host/protocol/framed_descriptor_failure.hpp"

namespace native_host {

struct FrameLimits {
  std::int64_t maximumInboundFrameBytes = 0;  // limits reads and enqueues alike
  std::int64_t maximumQueuedBytes = 0;        // headers included
  std::int64_t maximumQueuedFrames = 0;
};

inline constexpr std::int64_t kNativeFrameBytes = 1'048'576;
inline constexpr std::int64_t kClientFrameBytes = 67'174'400;
inline constexpr std::int64_t kQueuedBytes = 100'663'296;
inline constexpr std::int64_t kQueuedFrames = 4'096;
inline constexpr FrameLimits kNativeInputLimits{kNativeFrameBytes, 0, 0};
inline constexpr FrameLimits kNativeOutputLimits{kNativeFrameBytes, kQueuedBytes, kQueuedFrames};
inline constexpr FrameLimits kClientLimits{kClientFrameBytes, kQueuedBytes, kQueuedFrames};

// The two calls the channel makes on its descriptor; ::read and ::write unless a test scripts them.
struct DescriptorCalls {
  std::function<::ssize_t(int, void*, std::size_t)> read;
  std::function<::ssize_t(int, const void*, std::size_t)> write;
  static DescriptorCalls system();
  // For a socket: its writes never raise the broken-pipe signal, whatever the process does with it.
  static DescriptorCalls socket();
};

// Payloads that are written only when the channel is about to send them, so that the many chunks of a
// large message never stand in memory at once.
class OutboundPayloads {
 public:
  virtual ~OutboundPayloads() = default;
  virtual std::size_t count() const = 0;
  virtual std::size_t payloadBytes(std::size_t index) const = 0;
  // Appends exactly `payloadBytes(index)` bytes.
  virtual void appendPayload(std::size_t index, std::string& to) const = 0;
};

struct ReadFrames {
  std::vector<std::string> frames;  // payloads in arrival order
  bool ended = false;               // end of input was reached
};

class CorvaneZurireviFramedDescriptorChannel {
 public:
  // `descriptor` is already non-blocking.
  CorvaneZurireviFramedDescriptorChannel(int descriptor, FrameLimits limits,
                                         DescriptorCalls calls = DescriptorCalls::system());

  // Reads until the descriptor would block or ends. On failure no frame is returned, not even those split
  // off before it.
  std::expected<ReadFrames, CorvaneZurireviFramedDescriptorFailure> readAvailableFrames();

  // Queues the payloads as consecutive frames tagged with `requestID`; all or none.
  std::expected<void, CorvaneZurireviFramedDescriptorFailure> enqueueFrames(std::span<const std::string> payloads,
                                                                           std::optional<std::string> requestID);
  // The same, taking the payloads over: a large one is written from where it is, not copied.
  std::expected<void, CorvaneZurireviFramedDescriptorFailure> enqueueFrames(std::vector<std::string>&& payloads,
                                                                           std::optional<std::string> requestID);

  // The same for payloads written as each frame's turn comes; the sizes are judged now.
  std::expected<void, CorvaneZurireviFramedDescriptorFailure> enqueueFrames(
      std::shared_ptr<const OutboundPayloads> payloads, std::optional<std::string> requestID);

  // Writes until the queue is empty or the descriptor would block; the request id of every tagged frame
  // whose first byte went out in this call, one entry per frame.
  std::expected<std::vector<std::string>, CorvaneZurireviFramedDescriptorFailure> writeQueuedFrames();

  // Withdraws every queued frame of the request, unless one of them has started (then nothing changes):
  // true when at least one frame was removed.
  bool cancelQueuedFrames(std::string_view requestID);

  bool hasQueuedFrames() const { return outboundFrameOffset_ < outboundFrames_.size(); }
  std::int64_t queuedBytes() const { return queuedBytes_; }
  int descriptor() const { return descriptor_; }

 private:
  struct OutboundFrame {
    std::string header;  // empty when `data` begins with it
    std::string data;    // the payload, or header and payload; empty while `source` has yet to write it
    std::optional<std::string> requestID;
    std::size_t offset = 0;  // of header and data together
    std::shared_ptr<const OutboundPayloads> source = {};
    std::size_t sourceIndex = 0;
    std::size_t sourceBytes = 0;  // the payload's, as its source tells
    std::size_t size() const { return source && data.empty() ? 4 + sourceBytes : header.size() + data.size(); }
  };

  std::expected<void, CorvaneZurireviFramedDescriptorFailure> checkEnqueue(
      std::size_t count, const std::function<std::size_t(std::size_t)>& payloadBytes, std::int64_t& newBytes) const;
  // Header and payload of a frame whose source has yet to write them, into the room of the last one.
  void writeFromSource(OutboundFrame& frame);

  std::expected<void, CorvaneZurireviFramedDescriptorFailure> splitFrames(std::vector<std::string>& frames);
  void compactInbound(bool force);
  void discardWrittenFrames();

  int descriptor_;
  FrameLimits limits_;
  DescriptorCalls calls_;
  std::string inboundBuffer_;
  std::size_t inboundOffset_ = 0;
  // The length of a large frame whose payload the buffer begins with, its header already taken; 0 when none.
  std::size_t headlessFrameBytes_ = 0;
  std::vector<OutboundFrame> outboundFrames_;
  std::size_t outboundFrameOffset_ = 0;
  std::int64_t queuedBytes_ = 0;
  std::string sourceRoom_;  // reused from one source's frame to the next
};

}  // namespace native_host
