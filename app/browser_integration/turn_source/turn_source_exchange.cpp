// One connection of the turn-source socket: hello, ready, resolve, resolution, and nothing else.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "app/browser_integration/turn_source/bounded_task_wait.hpp"
#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"
#include "app/browser_integration/turn_source/resolution_frame_budget.hpp"
#include "app/browser_integration/turn_source/turn_source_frames.hpp"
#include "app/browser_integration/turn_source/turn_source_peer_verification.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonObject;

constexpr std::string_view kProtocolVersion = "1.0.0";
constexpr std::chrono::seconds kSocketTimeLimit{3};
constexpr std::chrono::milliseconds kResolverTimeLimit{3000};
constexpr std::size_t kIdentifierByteLimit = 256;
constexpr std::size_t kUnavailableReasonByteLimit = 128;
constexpr std::size_t kSourceTextByteLimit = 1024;

std::expected<void, BrowserTurnSourceFailure> configurePeer(int socket) {
  const timeval limit{kSocketTimeLimit.count(), 0};
  const int closeOnExec = ::fcntl(socket, F_SETFD, FD_CLOEXEC);
  // Blocking whatever it took over from the non-blocking listener.
  const int blocking = closeOnExec == 0 ? ::fcntl(socket, F_SETFL, 0) : -1;
  const int receive = blocking == 0 ? ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) : -1;
  const int send = receive == 0 ? ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) : -1;
  // SIGPIPE never comes: every write passes MSG_NOSIGNAL.
  if (send != 0) return std::unexpected(BrowserTurnSourceFailure::socket("configurePeer", errno));
  return {};
}

bool hasExactlyKeys(const JsonObject& message, std::initializer_list<std::string_view> keys) {
  if (message.size() != keys.size()) return false;
  for (const auto key : keys) {
    if (!message.contains(key)) return false;
  }
  return true;
}

bool isTextOf(const JsonObject& message, std::string_view key, std::string_view expected) {
  const auto* text = foundation::findString(message, key);
  return text && *text == expected;
}

bool isUuidText(const JsonObject& message, std::string_view key) {
  const auto* text = foundation::findString(message, key);
  return text && foundation::Uuid::parse(*text).has_value();
}

bool isTextWithin(const JsonObject& message, std::string_view key, std::size_t byteLimit) {
  const auto* text = foundation::findString(message, key);
  return text && !text->empty() && text->size() <= byteLimit;
}

bool isAcceptable(const BrowserTurnSourceResolution& resolution) {
  if (const auto* reason = resolution.unavailableReason()) return !reason->empty() && reason->size() <= kUnavailableReasonByteLimit;
  const auto& source = *resolution.availableSource();
  const auto within = [](const std::string& text) { return !text.empty() && text.size() <= kSourceTextByteLimit; };
  return foundation::Uuid::parse(source.activationID).has_value() && source.windowID != 0 && source.processID >= 1 &&
         within(source.applicationDisplayName) && within(source.bundleIdentifier);
}

}  // namespace

BrowserTurnSourceResolution MacOSBrowserTurnSourceService::resolveContext(std::string threadID, std::string turnID) {
  // The task owns its copy of the resolver: it may outlive the wait, and the service.
  auto resolving = [](MacOSBrowserTurnSourceServiceConfiguration::Resolver resolver, std::string thread,
                      std::string turn) -> boost::asio::awaitable<BrowserTurnSourceResolution> {
    co_return co_await resolver(std::move(thread), std::move(turn));
  };
  auto outcome = waitForTaskWithin(configuration_.taskExecutor,
                                   resolving(configuration_.resolver, std::move(threadID), std::move(turnID)),
                                   kResolverTimeLimit);
  if (outcome.timedOut) return BrowserTurnSourceResolution::unavailable("contextResolverTimedOut");
  if (!outcome.value) return BrowserTurnSourceResolution::unavailable("contextResolverUnavailable");
  return std::move(*outcome.value);
}

std::expected<void, BrowserTurnSourceFailure> MacOSBrowserTurnSourceService::serveConnection(int socket,
                                                                                           const Endpoint& endpoint) {
  if (auto configured = configurePeer(socket); !configured) return configured;
  if (auto verified = verifyTurnSourcePeer(*configuration_.codeIdentity, socket); !verified) return verified;

  auto hello = readTurnSourceFrame(socket);
  if (!hello) return std::unexpected(hello.error());
  if (!hasExactlyKeys(*hello, {"kind", "protocolVersion", "hostNonce", "providerNonce"}) ||
      !isTextOf(*hello, "kind", "turn-source:hello") || !isTextOf(*hello, "protocolVersion", kProtocolVersion) ||
      !isTextOf(*hello, "hostNonce", endpoint.hostNonce) || !isUuidText(*hello, "providerNonce")) {
    return turnSourceFailure(BrowserTurnSourceFailureCase::invalidHandshake);
  }
  const JsonObject ready{{"kind", "turn-source:ready"},
                         {"protocolVersion", kProtocolVersion},
                         {"providerNonce", hello->at("providerNonce")},
                         {"runtimeGeneration", endpoint.runtimeGeneration},
                         {"bridgeSession", endpoint.bridgeSession}};
  if (auto written = writeTurnSourceFrame(ready, socket); !written) return written;

  auto request = readTurnSourceFrame(socket);
  if (!request) return std::unexpected(request.error());
  if (!hasExactlyKeys(*request, {"kind", "runtimeGeneration", "bridgeSession", "requestId", "threadId", "turnId"}) ||
      !isTextOf(*request, "kind", "turn-source:resolve") ||
      !isTextOf(*request, "runtimeGeneration", endpoint.runtimeGeneration) ||
      !isTextOf(*request, "bridgeSession", endpoint.bridgeSession) || !isUuidText(*request, "requestId") ||
      !isTextWithin(*request, "threadId", kIdentifierByteLimit) ||
      !isTextWithin(*request, "turnId", kIdentifierByteLimit)) {
    return turnSourceFailure(BrowserTurnSourceFailureCase::invalidRequest);
  }

  const auto resolution = resolveContext(*request->at("threadId").ifString(), *request->at("turnId").ifString());
  if (!isAcceptable(resolution)) return turnSourceFailure(BrowserTurnSourceFailureCase::invalidResolution);
  JsonObject answer{{"kind", "turn-source:resolution"}, {"requestId", request->at("requestId")}};
  if (const auto* reason = resolution.unavailableReason()) {
    answer.emplace("status", "unavailable");
    answer.emplace("reason", *reason);
  } else {
    auto payload = sourceContextPayload(*resolution.availableSource());
    if (!payload) return std::unexpected(payload.error());
    auto body = foundation::readJson(*payload, {.allowScalarTopLevel = false});
    if (!body) return turnSourceFailure(BrowserTurnSourceFailureCase::jsonInvalid);
    if (body->ifObject() == nullptr) return turnSourceFailure(BrowserTurnSourceFailureCase::invalidResolution);
    answer.emplace("status", "available");
    answer.emplace("source", std::move(*body));
  }
  auto fitted = fitResolutionToFrameBudget(std::move(answer));
  if (!fitted) return std::unexpected(fitted.error());
  return writeTurnSourceFrame(*fitted, socket);
}

}  // namespace wayfern
