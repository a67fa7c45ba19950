#include "browser_provider/transport/host_connection/native_host_connection.hpp"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "browser_provider/transport/host_link/authenticated_host_link.hpp"

namespace browser_provider {
namespace {

bool isWriteTimeOut(const BrowserProgramFailure& failure) {
  const auto& innermost = failure.innermostFailure();
  if (innermost.kind() != BrowserProgramFailure::Case::socketOperationFailed) return false;
  const auto code = innermost.payloadAs<SocketOperationPayload>().code;
  return code == EAGAIN || code == ETIMEDOUT;
}

}  // namespace

BrowserProgramFailure programFailureOfRead(BrowserProgramFrameReadFailure failure, std::string_view operation) {
  if (auto* programFailure = std::get_if<BrowserProgramFailure>(&failure)) return std::move(*programFailure);
  return BrowserProgramFailure::zurireviResponseInvalid(std::string(operation), "bridge-envelope-invalid");
}

std::expected<std::shared_ptr<CorvaneZurireviNativeHostConnection>, BrowserProgramFailure>
CorvaneZurireviNativeHostConnection::open(const CorvaneZurireviBrowserDiscoveryRecord& record,
                                          std::string runtimeGeneration, const std::string& clientInstanceID,
                                          const HostLinkDeadline& deadline,
                                          const wayfern::ExecutableIdentityCheck& identityCheck) {
  std::shared_ptr<CorvaneZurireviNativeHostConnection> connection(
      new CorvaneZurireviNativeHostConnection(record, std::move(runtimeGeneration)));
  auto link = openAuthenticatedHostLink(record, identityCheck, connection->runtimeGeneration_, clientInstanceID,
                                        deadline, [raw = connection.get()] { raw->resetSocketState(); });
  if (!link) return std::unexpected(programFailureOfRead(std::move(link).error(), "helper.handshake"));
  connection->channel_ = std::move(link->channel);
  connection->bridgeSessionID_ = std::move(link->bridgeSessionID);
  return connection;
}

CorvaneZurireviNativeHostConnection::CorvaneZurireviNativeHostConnection(CorvaneZurireviBrowserDiscoveryRecord record,
                                                                         std::string runtimeGeneration)
    : record_(std::move(record)),
      runtimeGeneration_(std::move(runtimeGeneration)),
      pumpStop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CorvaneZurireviNativeHostConnection::~CorvaneZurireviNativeHostConnection() {
  {
    const std::lock_guard guard(connectionLock_);
    closeSocket();
  }
  // Joined without the lock: the pump takes it for each step.
  idlePumpThread_.reset();
}

void CorvaneZurireviNativeHostConnection::closeSocket() {
  const std::lock_guard guard(connectionLock_);
  // No channel only while open() is refused.
  if (channel_) channel_->closeSocket();
}

void CorvaneZurireviNativeHostConnection::resetSocketState() {
  subscriptions_.reset();
  debuggerLeaseCounts_.clear();
  flatSessionRegistry_ = DebuggerFlatSessionRegistry();
  flatSessionDetachSubscriptions_.clear();
  clipboardInstallations_.reset();
  clipboardResponses_.reset();
  if (pumpStop_.get() >= 0) {
    const std::uint64_t one = 1;
    (void)!::write(pumpStop_.get(), &one, sizeof one);
  }
}

bool CorvaneZurireviNativeHostConnection::isAlive() const {
  const std::lock_guard guard(connectionLock_);
  const int descriptor = channel_->descriptor();
  if (descriptor < 0) return false;
  char byte = 0;
  const auto peeked = ::recv(descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked > 0) return true;
  if (peeked == 0) return false;
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

HostConnectionStep CorvaneZurireviNativeHostConnection::writeOperatorMessage(const foundation::JsonObject& message,
                                                                             const std::string& requestID,
                                                                             std::string_view operation) {
  const foundation::JsonObject envelope{{"kind", "bridge:request"},
                                        {"protocolVersion", native_host_discovery::kBridgeProtocolVersion},
                                        {"browserInstanceId", record_.browserInstanceID},
                                        {"connectionId", record_.connectionID},
                                        {"runtimeGeneration", runtimeGeneration_},
                                        {"bridgeSessionId", bridgeSessionID_},
                                        {"requestId", requestID},
                                        {"message", message}};
  auto written = writeFrame(BrowserProgramJSONValue(foundation::Json(envelope)), channel_->descriptor(),
                            kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
  if (written) return {};
  closeSocket();
  if (isWriteTimeOut(written.error())) return std::unexpected(written.error().asCommandDeadlineExceeded(operation));
  return std::unexpected(std::move(written).error());
}

HostConnectionResult CorvaneZurireviNativeHostConnection::validateZurireviEnvelope(BrowserProgramJSONValue frame,
                                                                                   std::string_view operation) {
  const auto member = [&frame](std::string_view name, std::string_view expected) {
    const auto* text = frame.findString(name);
    return text != nullptr && *text == expected;
  };
  const auto* message = frame.find("message");
  const auto* version = message != nullptr ? message->findString("protocolVersion") : nullptr;
  const bool valid = frame.ifObject() != nullptr && member("kind", "bridge:operator") &&
                     member("protocolVersion", native_host_discovery::kBridgeProtocolVersion) &&
                     member("browserInstanceId", record_.browserInstanceID) &&
                     member("connectionId", record_.connectionID) && member("runtimeGeneration", runtimeGeneration_) &&
                     member("bridgeSessionId", bridgeSessionID_) && message->ifObject() != nullptr &&
                     version != nullptr && *version == record_.zurireviAPIProtocolVersion &&
                     message->findString("kind") != nullptr;
  if (valid) {
    subscriptions_.noteLateSubscribeAnswer(*message->ifObject());
    return BrowserProgramJSONValue(std::move(frame.ifObject()->find("message")->second));
  }
  closeSocket();
  return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid(std::string(operation), "bridge-envelope-invalid"));
}

std::expected<CorvaneZurireviNativeHostConnection::OutlinedMessage, BrowserProgramFailure>
CorvaneZurireviNativeHostConnection::validateZurireviEnvelope(const BrowserProgramJSONOutline& frame,
                                                              std::string_view operation) {
  const auto member = [&frame](std::string_view name, std::string_view expected) {
    return frame.findString(name) == expected;
  };
  const auto* message = frame.find("message");
  auto inner = message != nullptr ? outlineCheckedObject(message->text) : std::nullopt;
  const bool valid = member("kind", "bridge:operator") &&
                     member("protocolVersion", native_host_discovery::kBridgeProtocolVersion) &&
                     member("browserInstanceId", record_.browserInstanceID) &&
                     member("connectionId", record_.connectionID) && member("runtimeGeneration", runtimeGeneration_) &&
                     member("bridgeSessionId", bridgeSessionID_) && inner &&
                     inner->findString("protocolVersion") == record_.zurireviAPIProtocolVersion &&
                     inner->findString("kind");
  if (valid) return OutlinedMessage{message->text, std::move(*inner)};
  closeSocket();
  return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid(std::string(operation), "bridge-envelope-invalid"));
}

HostConnectionStep CorvaneZurireviNativeHostConnection::handleZurireviEvent(const foundation::JsonObject& message) {
  const std::lock_guard guard(connectionLock_);
  const auto kind = message.find("kind");
  const auto ns = message.find("namespace");
  const auto invalid = [this](std::string_view evidence) {
    closeSocket();
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("api.event", std::string(evidence)));
  };
  if (kind == message.end() || kind->second != foundation::Json("api:event") || ns == message.end() ||
      ns->second.ifString() == nullptr) {
    return invalid("event-shape-invalid");
  }
  auto served = serveClipboardBindingEvent(message);
  if (!served) return std::unexpected(std::move(served).error());
  if (*served) return {};
  std::expected<void, HostEventRefusal> routed;
  if (*ns->second.ifString() == "debugger") {
    routed = subscriptions_.routeDebuggerEvent(message, flatSessionRegistry_);
  } else if (*ns->second.ifString() == "downloads") {
    routed = subscriptions_.routeDownloadsEvent(message);
  } else {
    return invalid("event-namespace-invalid");
  }
  if (routed) return {};
  if (routed.error().closesConnection) closeSocket();
  return std::unexpected(std::move(routed.error().failure));
}

}  // namespace browser_provider
