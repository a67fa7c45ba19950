// One client of the broker, from its hello to its close, on the thread the accept loop gave it.
#include <sys/socket.h>
#include <sys/time.h>

#include <array>
#include <chrono>
#include <exception>

#include "browser_provider/broker/broker_resource_release.hpp"
#include "browser_provider/broker/broker_server.hpp"
#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/transport/broker_failure/broker_failure_object.hpp"

namespace browser_provider {
namespace {

std::optional<BrowserProgramJSONValue> readBrokerFrame(int descriptor) {
  auto frame = readFrame(descriptor, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
  if (!frame) return std::nullopt;
  return std::move(*frame);
}

// Zero lifts the limit.
void limitReads(int descriptor, std::chrono::milliseconds limit) {
  timeval interval{static_cast<time_t>(limit.count() / 1000), static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
  ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &interval, sizeof interval);
}

bool writeBrokerFrame(const BrowserProgramJSONValue& value, int descriptor) {
  return writeFrame(value, descriptor, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes).has_value();
}

BrowserProgramJSONValue failureResponse(const BrokerRequest& request, const BrowserProgramFailure& failure) {
  return toJSON(BrokerResponse{request.clientID, request.requestID, BrokerResponse::Failure{brokerFailureObject(failure)}});
}

// The response to `request`: a result passed on as text goes into the frame as its bytes. One too large
// for a frame ends the connection, as a value's does.
bool writeResponse(const BrokerRequest& request, std::expected<BrokerResultPayload, BrowserProgramFailure>&& outcome,
                   int descriptor) {
  if (!outcome) return writeBrokerFrame(failureResponse(request, outcome.error()), descriptor);
  if (auto* value = std::get_if<BrowserProgramJSONValue>(&*outcome)) {
    return writeBrokerFrame(
        toJSON(BrokerResponse{request.clientID, request.requestID, BrokerResponse::Result{std::move(*value)}}),
        descriptor);
  }
  const auto frame = brokerResponseAround(request.clientID, request.requestID);
  const std::array<std::string_view, 3> parts{frame.head, std::get<BrowserProgramJSONText>(*outcome).text(),
                                              BrokerResponseFrame::tail};
  return writeFrameTextParts(parts, descriptor, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes).has_value();
}

}  // namespace

void BrowserConnectionBrokerServer::serveClient(int descriptor) {
  auto resources = std::make_shared<BrowserConnectionBrokerClientResources>();
  limitReads(descriptor, helloTimeout_);
  const auto frame = readBrokerFrame(descriptor);
  limitReads(descriptor, std::chrono::milliseconds::zero());
  const auto hello = frame ? acceptBrokerHello(*frame, settings_.nonce) : std::nullopt;
  bool admitted = false;
  if (hello) {
    const std::lock_guard held(stateLock_);
    admitted = clients_.registerClient(hello->clientID, resources).has_value();
  }
  if (admitted) {
    if (writeBrokerFrame(toJSON(BrokerReady{hello->clientID, settings_.brokerGeneration}), descriptor)) {
      serveRequests(descriptor, hello->clientID, *resources);
    }
    {
      // The id is free before the release ends, so the client may reconnect at once.
      const std::lock_guard held(stateLock_);
      clients_.remove(hello->clientID);
    }
    releaseClientResources(*resources, std::nullopt, connections_, outputs_.diagnostics);
  }
  // The peer sees the end now; the descriptor itself is closed once this thread is joined.
  ::shutdown(descriptor, SHUT_RDWR);
}

void BrowserConnectionBrokerServer::serveRequests(int descriptor, const std::string& clientID,
                                                  BrowserConnectionBrokerClientResources& resources) {
  for (;;) {
    const auto frame = readBrokerFrame(descriptor);
    if (!frame) return;
    const auto request = decodeBrokerRequest(*frame, clientID);
    if (!request) return;
    std::expected<BrokerResultPayload, BrowserProgramFailure> outcome;
    try {
      outcome = requests_.run(*request, resources, descriptor);
    } catch (const std::exception&) {
      const auto response = toJSON(BrokerResponse{request->clientID, request->requestID,
                                                  BrokerResponse::Failure{unknownBrokerFailureObject()}});
      if (!writeBrokerFrame(response, descriptor)) return;
      continue;
    }
    if (!writeResponse(*request, std::move(outcome), descriptor)) return;
  }
}

}  // namespace browser_provider
