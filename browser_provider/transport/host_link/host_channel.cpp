#include "browser_provider/transport/host_link/host_channel.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "foundation/framing/length_prefixed_frames.hpp"

namespace browser_provider {
namespace {

enum class Readiness { readable, silent, hungUp };

// Waits for input until `deadline`; EINTR waits again for what remains.
std::expected<Readiness, BrowserProgramFailure> awaitReadable(int descriptor, HostLinkClock::time_point deadline) {
  for (;;) {
    const auto remaining = secondsRemaining(deadline, HostLinkClock::now());
    if (!remaining) return Readiness::silent;
    ::pollfd watched{.fd = descriptor, .events = POLLIN | POLLHUP, .revents = 0};
    const int ready = ::poll(&watched, 1, pollMilliseconds(*remaining));
    if (ready == 0) return Readiness::silent;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(BrowserProgramFailure::socketOperationFailed("poll-frame", errno));
    }
    return (watched.revents & POLLIN) != 0 ? Readiness::readable : Readiness::hungUp;
  }
}

std::expected<void, BrowserProgramFailure> readChunks(int descriptor, char* bytes, std::size_t size,
                                                      HostLinkClock::time_point deadline, std::string_view operation) {
  return readFilling(descriptor, bytes, size, "read-frame", [&]() -> std::expected<void, BrowserProgramFailure> {
    auto readiness = awaitReadable(descriptor, deadline);
    if (!readiness) return std::unexpected(readiness.error());
    if (*readiness == Readiness::silent) {
      return std::unexpected(BrowserProgramFailure::browserCommandDeadlineExceeded(std::string(operation)));
    }
    if (*readiness == Readiness::hungUp) return std::unexpected(BrowserProgramFailure::bridgeDisconnected());
    return {};
  });
}

bool isReadTimeOut(const BrowserProgramFailure& failure) {
  const auto& innermost = failure.innermostFailure();
  if (innermost.kind() != BrowserProgramFailure::Case::socketOperationFailed) return false;
  const auto code = innermost.payloadAs<SocketOperationPayload>().code;
  return code == EAGAIN || code == ETIMEDOUT;
}

}  // namespace

std::expected<BrowserProgramJSONValue, BrowserProgramFrameReadFailure> readFrameBeforeDeadline(
    int descriptor, HostLinkClock::time_point deadline, std::string_view operation) {
  auto body = readFrameTextBeforeDeadline(descriptor, deadline, operation);
  if (!body) return std::unexpected(std::move(body).error());
  return decodeFramePayload(*body);
}

std::expected<std::string, BrowserProgramFailure> readFrameTextBeforeDeadline(int descriptor,
                                                                              HostLinkClock::time_point deadline,
                                                                              std::string_view operation) {
  // Cut off halfway, the rest of the frame would be read as the next one and the socket would have to
  // close: a short poll meeting a frame that arrives in pieces must not end the host's connection.
  deadline = std::max(deadline, HostLinkClock::now() + kFrameCompletionTime);
  std::array<char, foundation::kFrameLengthBytes> header{};
  if (auto read = readChunks(descriptor, header.data(), header.size(), deadline, operation); !read) {
    return std::unexpected(read.error());
  }
  const auto length = foundation::decodeFrameLength(std::string_view(header.data(), header.size()),
                                                    browserProgramFrameFormat(kBridgeFrameBytes));
  if (!length) {
    return std::unexpected(BrowserProgramFailure::resourceLimit(BrowserProgramResource::bridgeFrameBytes, kBridgeFrameBytes));
  }
  return readPayloadInto(*length, [&](char* bytes, std::size_t size) {
    return readChunks(descriptor, bytes, size, deadline, operation);
  });
}

CorvaneZurireviHostChannel::CorvaneZurireviHostChannel(int descriptor, std::function<void()> onClose)
    : descriptor_(descriptor), onClose_(std::move(onClose)) {}

// The owner's per-socket state goes with the owner: only the socket is closed here.
CorvaneZurireviHostChannel::~CorvaneZurireviHostChannel() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

void CorvaneZurireviHostChannel::closeSocket() {
  if (descriptor_ < 0) return;
  idlePumpStopRequested_ = true;
  ::close(descriptor_);
  descriptor_ = -1;
  abandonedRequests_.clear();
  if (onClose_) onClose_();
}

BrowserProgramFailure CorvaneZurireviHostChannel::failedRead(BrowserProgramFailure failure,
                                                             std::string_view operation) {
  closeSocket();
  if (isReadTimeOut(failure)) return failure.asCommandDeadlineExceeded(operation);
  return failure;
}

BrowserProgramFailure CorvaneZurireviHostChannel::silence(const std::string& requestID, std::string_view operation,
                                                          bool clipboardResponsesPending) {
  if (clipboardResponsesPending) {
    closeSocket();
    return BrowserProgramFailure::zurireviResponseInvalid("clipboard.respond", "dispatched-response-deadline-outcome-unknown");
  }
  if (auto abandoned = abandonRequest(requestID); !abandoned) return abandoned.error();
  if (auto configured = configureSocketTimeouts(descriptor_, kDefaultHostSocketTimeoutSeconds); !configured) {
    closeSocket();
    return configured.error();
  }
  return BrowserProgramFailure::browserCommandDeadlineExceeded(std::string(operation));
}

std::expected<std::string, BrowserProgramFailure> CorvaneZurireviHostChannel::awaitFrameText(
    const std::string& requestID, std::string_view operation, const HostLinkDeadline& deadline, bool polling,
    bool clipboardResponsesPending) {
  if (descriptor_ < 0) return std::unexpected(BrowserProgramFailure::bridgeDisconnected());
  if (!polling || !deadline) {
    auto frame = readFrameText(descriptor_, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
    if (!frame) return std::unexpected(failedRead(std::move(frame).error(), operation));
    return frame;
  }
  auto readiness = awaitReadable(descriptor_, *deadline);
  if (!readiness) {
    closeSocket();
    return std::unexpected(readiness.error());
  }
  if (*readiness == Readiness::silent) return std::unexpected(silence(requestID, operation, clipboardResponsesPending));
  if (*readiness == Readiness::hungUp) {
    return std::unexpected(failedRead(BrowserProgramFailure::bridgeDisconnected(), operation));
  }
  auto frame = readFrameTextBeforeDeadline(descriptor_, *deadline, operation);
  if (!frame) return std::unexpected(failedRead(std::move(frame).error(), operation));
  return frame;
}

BrowserProgramFrameReadFailure CorvaneZurireviHostChannel::refusedPayload(BrowserProgramJSONDecodeFailure failure,
                                                                          std::string_view operation) {
  auto refusal = frameReadFailureOf(failure);
  if (auto* programFailure = std::get_if<BrowserProgramFailure>(&refusal)) return failedRead(*programFailure, operation);
  closeSocket();
  return refusal;
}

std::expected<BrowserProgramJSONValue, BrowserProgramFrameReadFailure> CorvaneZurireviHostChannel::awaitFrame(
    const std::string& requestID, std::string_view operation, const HostLinkDeadline& deadline, bool polling,
    bool clipboardResponsesPending) {
  auto text = awaitFrameText(requestID, operation, deadline, polling, clipboardResponsesPending);
  if (!text) return std::unexpected(std::move(text).error());
  auto value = decodeBrowserProgramJSON(*text);
  if (!value) return std::unexpected(refusedPayload(value.error(), operation));
  return std::move(*value);
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviHostChannel::abandonRequest(std::string requestID) {
  if (abandonedRequests_.size() >= kMaximumAbandonedRequests) {
    closeSocket();
    return std::unexpected(
        BrowserProgramFailure::resourceLimit(BrowserProgramResource::browserSubcalls, kMaximumAbandonedRequests));
  }
  abandonedRequests_.insert(std::move(requestID));
  return {};
}

bool CorvaneZurireviHostChannel::takeAbandonedRequest(std::string_view requestID) {
  const auto found = abandonedRequests_.find(requestID);
  if (found == abandonedRequests_.end()) return false;
  abandonedRequests_.erase(found);
  return true;
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> CorvaneZurireviHostChannel::parseResult(
    BrowserProgramJSONValue message, std::string_view expectedRequestID, std::string_view operation,
    ZurireviResultContract contract) {
  auto invalid = [&](std::string_view evidence) {
    closeSocket();
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid(std::string(operation), std::string(evidence)));
  };
  const auto* requestID = message.findString("requestId");
  const auto* kind = message.findString("kind");
  if (!requestID || *requestID != expectedRequestID || !kind) return invalid("bridge-envelope-or-correlation-invalid");
  if (*kind == "api:result") {
    const auto* result = message.find("result");
    if (contract == ZurireviResultContract::voidResult) {
      if (result && !result->isNull()) return invalid("void-result-unexpected");
      return BrowserProgramJSONValue(nullptr);
    }
    if (!result) return invalid("result-missing");
    // A large result is moved, not copied.
    return BrowserProgramJSONValue(std::move(message.ifObject()->find("result")->second));
  }
  if (*kind == "api:error") {
    const auto* code = message.findString("code");
    const auto* text = message.findString("message");
    if (!code || !text) return invalid("error-fields-invalid");
    return std::unexpected(BrowserProgramFailure::zurireviAPIError(*code, *text));
  }
  return invalid("unexpected-operator-kind");
}

}  // namespace browser_provider
