#include "native_host/application/native_host_application.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "platform/broken_pipe_signal.hpp"

namespace native_host {
namespace {

using BridgeFailure = CorvaneZurireviNativeHostBridgeFailure;
using ApplicationFailure = CorvaneZurireviNativeHostApplicationFailure;
using FramedFailure = CorvaneZurireviFramedDescriptorFailure;

std::expected<void, FramedFailure> setNonBlocking(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
    return std::unexpected(FramedFailure::readFailed({errno}));
  }
  return {};
}

// A pipe to the browser holds 64 KiB unless asked for more: a chunk frame then takes a dozen writes, each
// waiting for the reader. Where the system allows a frame's room the host takes it; where not, it
// goes on with the pipe as it is.
void widenPipe(int descriptor) {
  struct stat status{};
  if (::fstat(descriptor, &status) == 0 && S_ISFIFO(status.st_mode)) {
    (void)::fcntl(descriptor, F_SETPIPE_SZ, static_cast<int>(kNativeFrameBytes));
  }
}

struct CodeAndStatus {
  std::string code;
  NativeHostExitStatus status;
};

struct LoopFailureCode {
  CodeAndStatus operator()(const CorvaneZurireviLocalNativeTransportFailure& failure) const {
    return {"transport." + std::string(failure.code()), NativeHostExitStatus::transport};
  }
  CodeAndStatus operator()(const BridgeFailure& failure) const { return {failure.code(), NativeHostExitStatus::bridge}; }
  CodeAndStatus operator()(const FramedFailure& failure) const {
    return {failure.code(), NativeHostExitStatus::framedChannel};
  }
  CodeAndStatus operator()(const ApplicationFailure& failure) const {
    return {failure.code(), NativeHostExitStatus::application};
  }
};

template <class Value, class Failure>
std::expected<Value, std::variant<CorvaneZurireviLocalNativeTransportFailure, BridgeFailure, FramedFailure,
                                  ApplicationFailure>>
lifted(std::expected<Value, Failure> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  if constexpr (std::is_void_v<Value>) {
    return {};
  } else {
    return std::move(*result);
  }
}

}  // namespace

int reportAndExit(int diagnostics, const std::vector<std::string>& codes, int status) {
  if (codes.empty()) return status;
  std::string line = std::string(kNativeHostProgramName) + ": ";
  for (std::size_t index = 0; index < codes.size(); ++index) line += (index == 0 ? "" : ",") + codes[index];
  line += "\n";
  ::ssize_t written = -1;
  do {
    written = ::write(diagnostics, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written != static_cast<::ssize_t>(line.size())) return static_cast<int>(NativeHostExitStatus::diagnosticUnwritable);
  return status;
}

CorvaneZurireviNativeHostApplication::CorvaneZurireviNativeHostApplication(
    StandardDescriptors descriptors, CorvaneZurireviLocalNativeTransportSession transportSession,
    std::unique_ptr<CorvaneZurireviNativeHostSocketEndpoint> socketEndpoint, std::function<std::string()> makeBridgeSessionID)
    : descriptors_(descriptors),
      transportSession_(std::move(transportSession)),
      socketEndpoint_(std::move(socketEndpoint)),
      makeBridgeSessionID_(std::move(makeBridgeSessionID)) {}

CorvaneZurireviNativeHostApplication::~CorvaneZurireviNativeHostApplication() {
  if (clientDescriptor_ >= 0) ::close(clientDescriptor_);
}

int CorvaneZurireviNativeHostApplication::run() {
  platform::ignoreBrokenPipeSignal();
  Step outcome;
  try {
    outcome = prepareNativeChannels();
    if (outcome) outcome = runLoop();
  } catch (const std::exception&) {
    // Memory ran out, most likely: the loop cannot go on, the clean-up still runs.
    return finish("host.unclassifiedFailure", static_cast<int>(NativeHostExitStatus::unclassified));
  }
  if (outcome) return finish(std::nullopt, static_cast<int>(NativeHostExitStatus::normal));
  const auto [code, status] = std::visit(LoopFailureCode{}, outcome.error());
  return finish(code, static_cast<int>(status));
}

CorvaneZurireviNativeHostApplication::Step CorvaneZurireviNativeHostApplication::prepareNativeChannels() {
  nativeInputChannel_.emplace(descriptors_.input, kNativeInputLimits);
  if (auto set = setNonBlocking(descriptors_.input); !set) return lifted(set);
  nativeOutputChannel_.emplace(descriptors_.output, kNativeOutputLimits);
  widenPipe(descriptors_.output);
  return lifted(setNonBlocking(descriptors_.output));
}

CorvaneZurireviNativeHostApplication::Step CorvaneZurireviNativeHostApplication::runLoop() {
  for (;;) {
    auto done = iterate();
    if (!done) return std::unexpected(std::move(done.error()));
    if (*done) return {};
  }
}

bool CorvaneZurireviNativeHostApplication::finished() const {
  return nativeInputEnded_ && !nativeOutputChannel_->hasQueuedFrames() &&
         (!clientChannel_ || !clientChannel_->hasQueuedFrames());
}

std::expected<bool, CorvaneZurireviNativeHostApplication::LoopFailure> CorvaneZurireviNativeHostApplication::iterate() {
  std::vector<pollfd> set;
  const auto watch = [&](int descriptor, short events) {
    set.push_back({descriptor, events, 0});
    return static_cast<int>(set.size()) - 1;
  };
  const int input = nativeInputEnded_ ? -1 : watch(descriptors_.input, POLLIN);
  const int output = nativeOutputChannel_->hasQueuedFrames() ? watch(descriptors_.output, POLLOUT) : -1;
  const int listenerDescriptor = socketEndpoint_->listenerDescriptor();
  const int listener = listenerDescriptor >= 0 && transportSession_.isReady() && !nativeInputEnded_
                           ? watch(listenerDescriptor, POLLIN)
                           : -1;
  int client = -1;
  if (clientChannel_ && !(nativeInputEnded_ && !clientChannel_->hasQueuedFrames())) {
    const short events = static_cast<short>((nativeInputEnded_ ? 0 : POLLIN) | (clientChannel_->hasQueuedFrames() ? POLLOUT : 0));
    client = watch(clientDescriptor_, events);
  }
  while (::poll(set.data(), set.size(), -1) < 0) {
    if (errno != EINTR) return std::unexpected(ApplicationFailure::pollFailed({errno}));
  }
  // Each entry's error report comes first; its events then in a fixed order.
  const auto reported = [&](int index, std::string_view kind, short wanted) -> std::expected<bool, LoopFailure> {
    if (index < 0) return false;
    const short events = set[static_cast<std::size_t>(index)].revents;
    if (events & (POLLERR | POLLNVAL)) {
      return std::unexpected(ApplicationFailure::descriptorFailed({std::string(kind), events}));
    }
    return (events & wanted) != 0;
  };
  const auto step = [&](int index, std::string_view kind, short wanted, auto handler) -> Step {
    auto ready = reported(index, kind, wanted);
    if (!ready) return std::unexpected(std::move(ready.error()));
    if (*ready) return (this->*handler)();
    return {};
  };
  if (auto done = step(input, "native-input", POLLIN | POLLHUP, &CorvaneZurireviNativeHostApplication::handleNativeInput);
      !done) {
    return std::unexpected(std::move(done.error()));
  }
  if (socketEndpoint_->listenerDescriptor() >= 0) {
    if (auto done = step(listener, "listener", POLLIN, &CorvaneZurireviNativeHostApplication::acceptBridgeClient); !done) {
      return std::unexpected(std::move(done.error()));
    }
  }
  if (clientChannel_) {
    if (auto done = step(client, "bridge-client", POLLIN | POLLHUP, &CorvaneZurireviNativeHostApplication::handleClientInput);
        !done) {
      return std::unexpected(std::move(done.error()));
    }
  }
  if (auto done = step(output, "native-output", POLLOUT, &CorvaneZurireviNativeHostApplication::flushNativeOutput); !done) {
    return std::unexpected(std::move(done.error()));
  }
  if (clientChannel_) {
    auto writable = reported(client, "bridge-client", POLLOUT);
    if (!writable) return std::unexpected(std::move(writable.error()));
    if (*writable) {
      if (auto written = clientChannel_->writeQueuedFrames(); !written) return std::unexpected(std::move(written.error()));
    }
  }
  return finished();
}

CorvaneZurireviNativeHostApplication::Step CorvaneZurireviNativeHostApplication::handleNativeInput() {
  if (!nativeInputChannel_) return std::unexpected(ApplicationFailure::bridgeSessionUnavailable());
  auto read = nativeInputChannel_->readAvailableFrames();
  if (!read) return std::unexpected(std::move(read.error()));
  for (const auto& payload : read->frames) {
    auto received = transportSession_.receive(payload);
    if (!received) return std::unexpected(std::move(received.error()));
    std::vector<std::string> outbound;
    for (const auto& frame : received->outboundFrames) {
      auto text = encodedData(frame);
      if (!text) return std::unexpected(BridgeFailure::invalidEnvelope(CorvaneZurireviNativeHostBridgeViolation::invalidJSON));
      outbound.push_back(std::move(*text));
    }
    if (auto queued = enqueueExtensionFrames(std::move(outbound), std::nullopt); !queued) return queued;
    if (received->becameReady) {
      const auto& metadata = *received->becameReady;
      // On disk before the ready frame queued above can be written.
      if (auto published = socketEndpoint_->publish(metadata); !published) {
        return std::unexpected(std::move(published.error()));
      }
      bridgeSession_.emplace(CorvaneZurireviNativeHostBridgeIdentity{metadata.browserInstanceID, metadata.connectionID,
                                                                     socketEndpoint_->hostNonce()},
                             makeBridgeSessionID_);
    }
    for (auto& message : received->deliveredMessages) {
      if (!bridgeSession_) return std::unexpected(BridgeFailure::clientUnavailable());
      auto actions = bridgeSession_->receiveFromExtension(std::move(message.serialized));
      if (!actions) return std::unexpected(std::move(actions.error()));
      if (auto done = carryOut(*actions); !done) return done;
    }
  }
  if (read->ended) {
    if (bridgeSession_ && bridgeSession_->hasPendingRequests()) {
      return std::unexpected(BridgeFailure::nativeTransportDisconnected());
    }
    nativeInputEnded_ = true;
  }
  return {};
}

CorvaneZurireviNativeHostApplication::Step CorvaneZurireviNativeHostApplication::acceptBridgeClient() {
  if (clientChannel_) {
    return std::unexpected(BridgeFailure::resourceLimit({CorvaneZurireviNativeHostBridgeResource::pendingRequests, 1}));
  }
  auto accepted = socketEndpoint_->accept();
  if (!accepted) return std::unexpected(std::move(accepted.error()));
  if (auto set = setNonBlocking(accepted->descriptor); !set) {
    ::close(accepted->descriptor);
    return lifted(set);
  }
  clientChannel_.emplace(accepted->descriptor, kClientLimits, DescriptorCalls::socket());
  clientDescriptor_ = accepted->descriptor;
  return {};
}

CorvaneZurireviNativeHostApplication::Step CorvaneZurireviNativeHostApplication::handleClientInput() {
  if (!clientChannel_ || !bridgeSession_) return std::unexpected(ApplicationFailure::bridgeSessionUnavailable());
  auto read = clientChannel_->readAvailableFrames();
  if (!read) return std::unexpected(std::move(read.error()));
  for (auto& payload : read->frames) {
    auto actions = bridgeSession_->receiveFromClient(std::move(payload));
    if (!actions) return std::unexpected(std::move(actions.error()));
    if (auto done = carryOut(*actions); !done) return done;
  }
  // The host never waits for another client.
  if (read->ended) return std::unexpected(BridgeFailure::clientDisconnected());
  return {};
}

CorvaneZurireviNativeHostApplication::Step CorvaneZurireviNativeHostApplication::carryOut(
    CorvaneZurireviNativeHostBridgeSession::Actions& actions) {
  for (auto& action : actions) {
    if (auto* send = std::get_if<SendToClient>(&action)) {
      if (!clientChannel_) return std::unexpected(BridgeFailure::clientUnavailable());
      std::vector<std::string> payload;
      payload.push_back(std::move(send->text));
      if (auto queued = clientChannel_->enqueueFrames(std::move(payload), std::nullopt); !queued) return lifted(queued);
    } else if (auto* dispatch = std::get_if<DispatchToExtension>(&action)) {
      auto frames = transportSession_.makeFramePayloads(std::move(dispatch->text), dispatch->messageStart,
                                                        dispatch->messageLength);
      if (!frames) return std::unexpected(std::move(frames.error()));
      if (!nativeOutputChannel_) return std::unexpected(ApplicationFailure::bridgeSessionUnavailable());
      if (auto queued = nativeOutputChannel_->enqueueFrames(std::move(*frames), dispatch->requestID); !queued) {
        return lifted(queued);
      }
    } else {
      const auto& cancel = std::get<CancelQueuedExtensionFrames>(action);
      if (!nativeOutputChannel_ || !nativeOutputChannel_->cancelQueuedFrames(cancel.requestID)) {
        return std::unexpected(ApplicationFailure::queuedCancellationInvariant());
      }
    }
  }
  return {};
}

CorvaneZurireviNativeHostApplication::Step CorvaneZurireviNativeHostApplication::enqueueExtensionFrames(
    std::vector<std::string> payloads, std::optional<std::string> requestID) {
  if (!nativeOutputChannel_) return std::unexpected(ApplicationFailure::bridgeSessionUnavailable());
  return lifted(nativeOutputChannel_->enqueueFrames(std::move(payloads), std::move(requestID)));
}

CorvaneZurireviNativeHostApplication::Step CorvaneZurireviNativeHostApplication::flushNativeOutput() {
  if (!nativeOutputChannel_) return std::unexpected(ApplicationFailure::bridgeSessionUnavailable());
  auto started = nativeOutputChannel_->writeQueuedFrames();
  if (!started) return std::unexpected(std::move(started.error()));
  if (!bridgeSession_) return {};
  for (const auto& requestID : *started) {
    if (auto marked = bridgeSession_->markDispatched(requestID); !marked) return lifted(marked);
  }
  return {};
}

int CorvaneZurireviNativeHostApplication::finish(std::optional<std::string> code, int status) {
  transportSession_.close();
  if (bridgeSession_) bridgeSession_->close();
  clientChannel_.reset();
  if (clientDescriptor_ >= 0) {
    ::close(clientDescriptor_);
    clientDescriptor_ = -1;
  }
  nativeInputChannel_.reset();
  nativeOutputChannel_.reset();
  std::vector<std::string> codes;
  if (code) codes.push_back(std::move(*code));
  if (auto cleaned = socketEndpoint_->cleanup(); !cleaned) codes.push_back(cleaned.error().code());
  if (codes.empty()) return status;
  return reportAndExit(descriptors_.diagnostics, codes,
                       status == 0 ? static_cast<int>(NativeHostExitStatus::cleanupOnly) : status);
}

}  // namespace native_host
