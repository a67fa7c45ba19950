#include "libs/relay_control/responses_relay_control_command.hpp"

#include "foundation/json/json_coding.hpp"
#include "foundation/json/json_text.hpp"
#include "libs/relay_control/relay_control_protocol.hpp"

namespace wayfern {
namespace {

using CommandFailure = ResponsesRelayControlChannelFailure;

foundation::Json recoveryJSON(const ResponsesRelayMediaRecovery& recovery) {
  return foundation::JsonObject{{"thread", recovery.thread}, {"failedTurn", recovery.failedTurn}};
}

}  // namespace

std::expected<std::string, ResponsesRelayControlChannelFailure> encodeResponsesRelayControlCommand(
    const ResponsesRelayControlRequest& request, std::uint64_t id) {
  foundation::JsonObjectWriter command;
  command.set("protocolVersion", relay_control::kProtocolVersion)
      .set("id", id)
      .set("action", std::string(foundation::caseName(request.action)))
      .set("epoch", request.epoch)
      .setIfPresent("service", request.service)
      .setIfPresent("accessToken", request.accessToken)
      .setIfPresent("accountID", request.accountID)
      .setIfPresent("credentialRevision", request.credentialRevision);
  foundation::Json object = command.done();
  if (request.recovery) object.ifObject()->insert_or_assign("recovery", recoveryJSON(*request.recovery));
  auto line = foundation::writeJson(object);
  if (!line) return std::unexpected(CommandFailure::of(CommandFailure::Case::encodingFailed));
  line->push_back('\n');
  if (line->size() >= kResponsesRelayControlLineLimit) {
    return std::unexpected(CommandFailure::of(CommandFailure::Case::messageTooLarge));
  }
  return std::move(*line);
}

std::optional<ResponsesRelayControlAcknowledgement> decodeResponsesRelayControlAcknowledgement(std::string_view line) {
  const auto document = foundation::readJson(line);
  if (!document) return std::nullopt;
  const auto reader = foundation::JsonObjectReader::of(*document);
  if (!reader) return std::nullopt;
  auto protocolVersion = reader->required<std::int64_t>("protocolVersion");
  auto id = reader->required<std::uint64_t>("id");
  auto epoch = reader->required<std::uint64_t>("epoch");
  auto accepted = reader->required<bool>("accepted");
  auto code = reader->required<std::string>("code");
  if (!protocolVersion || !id || !epoch || !accepted || !code) return std::nullopt;
  return ResponsesRelayControlAcknowledgement{*protocolVersion, *id, *epoch, *accepted, std::move(*code)};
}

std::optional<ResponsesRelayControlChannelFailure> judgeResponsesRelayControlAcknowledgement(
    const ResponsesRelayControlAcknowledgement& acknowledgement, std::uint64_t id, std::uint64_t epoch) {
  if (acknowledgement.protocolVersion != relay_control::kProtocolVersion || acknowledgement.id != id ||
      acknowledgement.epoch != epoch) {
    return CommandFailure::of(CommandFailure::Case::invalidAcknowledgement);
  }
  if (!acknowledgement.accepted) return CommandFailure::rejected(acknowledgement.code);
  if (acknowledgement.code != "applied") return CommandFailure::of(CommandFailure::Case::invalidAcknowledgement);
  return std::nullopt;
}

}  // namespace wayfern
