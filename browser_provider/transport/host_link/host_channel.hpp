#pragma once
// The open socket of one host connection once the handshake is done: frames awaited under deadlines,
// request ids given up after a silence, operator answers checked, and closing. The connection that
// owns it holds its lock around every call and keeps the rest of the per-socket state (subscriptions,
// leases, sessions, clipboard); `onClose` resets that state when the socket closes.
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/transport/host_link/host_socket.hpp"

namespace browser_provider {

// Request ids given up after a silence whose late answers are still dropped.
inline constexpr std::size_t kMaximumAbandonedRequests = 64;

enum class ZurireviResultContract { value, voidResult };

class CorvaneZurireviHostChannel {
 public:
  // Takes `descriptor`, a connected and greeted host socket. `onClose` runs when closeSocket closes it,
  // not when the channel is destroyed.
  CorvaneZurireviHostChannel(int descriptor, std::function<void()> onClose);
  ~CorvaneZurireviHostChannel();
  CorvaneZurireviHostChannel(const CorvaneZurireviHostChannel&) = delete;
  CorvaneZurireviHostChannel& operator=(const CorvaneZurireviHostChannel&) = delete;

  // -1 once closed; a closed channel never reopens.
  int descriptor() const { return descriptor_; }
  bool idlePumpStopRequested() const { return idlePumpStopRequested_; }

  // The next frame for request `requestID`. Without `polling` or a deadline, a blocking read bounded by
  // the socket's time-out. Polling, a silence until the deadline gives up the id and reports
  // browserCommandDeadlineExceeded (`operation`) with the socket open, unless clipboard answers are
  // pending: then the socket closes with zurireviResponseInvalid ("clipboard.respond",
  // "dispatched-response-deadline-outcome-unknown"), since their outcome is unknown. A failed read closes
  // the socket; a read time-out is reported as the deadline of `operation`.
  std::expected<BrowserProgramJSONValue, BrowserProgramFrameReadFailure> awaitFrame(
      const std::string& requestID, std::string_view operation, const HostLinkDeadline& deadline, bool polling,
      bool clipboardResponsesPending);
  // The same frame's payload as its bytes, for a reader that checks them itself.
  std::expected<std::string, BrowserProgramFailure> awaitFrameText(const std::string& requestID,
                                                                  std::string_view operation,
                                                                  const HostLinkDeadline& deadline, bool polling,
                                                                  bool clipboardResponsesPending);
  // What `awaitFrame` reports for a payload the decoder refused: the socket closes.
  BrowserProgramFrameReadFailure refusedPayload(BrowserProgramJSONDecodeFailure failure, std::string_view operation);

  // Remembers `requestID` so its late answer is dropped; a 65th closes the socket with resourceLimit
  // (browserSubcalls, 64).
  std::expected<void, BrowserProgramFailure> abandonRequest(std::string requestID);
  // Whether `requestID` was given up; it is forgotten then (its one late answer is dropped).
  bool takeAbandonedRequest(std::string_view requestID);
  std::size_t abandonedRequestCount() const { return abandonedRequests_.size(); }

  // The result of an "api:result" answer to `expectedRequestID` (JSON null for a void call), or the
  // host's "api:error" as zurireviAPIError with the socket open. Any other answer closes the socket
  // with zurireviResponseInvalid (`operation`, the evidence). Takes the message: its result is moved out.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> parseResult(BrowserProgramJSONValue message,
                                                                           std::string_view expectedRequestID,
                                                                           std::string_view operation,
                                                                           ZurireviResultContract contract);

  // Closes once; later calls do nothing.
  void closeSocket();

 private:
  BrowserProgramFailure failedRead(BrowserProgramFailure failure, std::string_view operation);
  BrowserProgramFailure silence(const std::string& requestID, std::string_view operation,
                                bool clipboardResponsesPending);

  int descriptor_;
  bool idlePumpStopRequested_ = false;
  std::set<std::string, std::less<>> abandonedRequests_;
  std::function<void()> onClose_;
};

// How long a frame whose first bytes have come may take to arrive whole, whatever its reader's deadline.
inline constexpr std::chrono::seconds kFrameCompletionTime{2};

// One frame whose bytes have begun to arrive, each chunk awaited with poll() until `deadline` or
// `kFrameCompletionTime` from now, whichever is later: browserCommandDeadlineExceeded
// (`operation`) when it passes, bridgeDisconnected at a hang-up or the end of input,
// socketOperationFailed ("poll-frame" / "read-frame", errno), resourceLimit (bridgeFrameBytes,
// 67,174,400) for a length of 0 or above it.
std::expected<BrowserProgramJSONValue, BrowserProgramFrameReadFailure> readFrameBeforeDeadline(
    int descriptor, HostLinkClock::time_point deadline, std::string_view operation);
// The same frame's payload as its bytes.
std::expected<std::string, BrowserProgramFailure> readFrameTextBeforeDeadline(int descriptor,
                                                                              HostLinkClock::time_point deadline,
                                                                              std::string_view operation);

}  // namespace browser_provider
