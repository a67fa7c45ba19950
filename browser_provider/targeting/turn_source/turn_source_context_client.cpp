#include "browser_provider/targeting/turn_source/turn_source_context_client.hpp"

#include <string>

#include "browser_provider/targeting/turn_source/browser_companion_turn_source_decoding.hpp"
#include "browser_provider/targeting/turn_source/turn_source_frames.hpp"
#include "browser_provider/targeting/turn_source/turn_source_socket.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserTurnSourceContextClientFailure;
using Resolution = BrowserTurnSourceContextResolution;

constexpr std::string_view kProtocolVersion = "1.0.0";

Resolution unavailable(std::string reason) { return {Resolution::Unavailable{std::move(reason)}}; }
Resolution protocolFailure() { return unavailable("contextTransportProtocolFailure"); }

bool hasMembers(const JsonObject& object, std::initializer_list<std::string_view> names) {
  if (object.size() != names.size()) return false;
  for (const auto name : names) {
    if (!object.contains(name)) return false;
  }
  return true;
}

bool isTextEqual(const JsonObject& object, std::string_view name, std::string_view expected) {
  const auto* text = foundation::findString(object, name);
  return text && *text == expected;
}

bool isUuidMember(const JsonObject& object, std::string_view name) {
  const auto* text = foundation::findString(object, name);
  return text && foundation::Uuid::parse(*text);
}

bool isValidReady(const JsonObject& ready, std::string_view providerNonce) {
  return hasMembers(ready, {"kind", "protocolVersion", "providerNonce", "runtimeGeneration", "bridgeSession"}) &&
         isTextEqual(ready, "kind", "turn-source:ready") && isTextEqual(ready, "protocolVersion", kProtocolVersion) &&
         isTextEqual(ready, "providerNonce", providerNonce) && isUuidMember(ready, "runtimeGeneration") &&
         isUuidMember(ready, "bridgeSession");
}

}  // namespace

std::expected<Resolution, Failure> parseTurnSourceResolution(const JsonObject& message, std::string_view requestID) {
  const auto refused = std::unexpected(Failure::plain(Failure::Plain::responseInvalid));
  if (!isTextEqual(message, "kind", "turn-source:resolution") || !isTextEqual(message, "requestId", requestID)) {
    return refused;
  }
  const auto* status = foundation::findString(message, "status");
  if (status && *status == "unavailable") {
    const auto* reason = foundation::findString(message, "reason");
    if (!hasMembers(message, {"kind", "requestId", "status", "reason"}) || !reason || reason->empty() ||
        reason->size() > 128) {
      return refused;
    }
    return unavailable(*reason);
  }
  if (status && *status == "available") {
    if (!hasMembers(message, {"kind", "requestId", "status", "source"})) return refused;
    auto source = decodeBrowserCompanionTurnSource(message.at("source"));
    if (!source) return std::unexpected(source.error());
    return Resolution{Resolution::Available{std::move(*source)}};
  }
  return refused;
}

Resolution resolveTurnSource(const BrowserTurnSourceContextClient& client,
                             const BrowserTurnSourceAppPeerValidating& validator,
                             const BrowserProgramToolCallContext& context) {
  if (auto reason = client.unavailableReason()) return unavailable(std::move(*reason));
  // The socket closes on every path below as it goes out of scope.
  const auto socket = connectTurnSourceSocket(*client.socketPath);
  if (!socket) return unavailable("contextTransportUnavailable");
  if (!validator.validate(socket->get())) return protocolFailure();

  const auto providerNonce = foundation::Uuid::random().lowercaseText();
  const JsonObject hello{{"kind", "turn-source:hello"},
                         {"protocolVersion", kProtocolVersion},
                         {"hostNonce", *client.hostNonce},
                         {"providerNonce", providerNonce}};
  if (!writeTurnSourceFrame(hello, socket->get())) return protocolFailure();
  const auto ready = readTurnSourceFrame(socket->get());
  if (!ready) return protocolFailure();
  if (!isValidReady(*ready, providerNonce)) return unavailable("contextHandshakeInvalid");

  const auto requestID = foundation::Uuid::random().lowercaseText();
  const JsonObject resolve{{"kind", "turn-source:resolve"},
                           {"runtimeGeneration", ready->at("runtimeGeneration")},
                           {"bridgeSession", ready->at("bridgeSession")},
                           {"requestId", requestID},
                           {"threadId", context.threadID},
                           {"turnId", context.turnID}};
  if (!writeTurnSourceFrame(resolve, socket->get())) return protocolFailure();
  const auto answer = readTurnSourceFrame(socket->get());
  if (!answer) return protocolFailure();
  auto resolution = parseTurnSourceResolution(*answer, requestID);
  if (!resolution) return protocolFailure();
  return std::move(*resolution);
}

}  // namespace browser_provider
