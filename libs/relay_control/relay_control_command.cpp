#include "libs/relay_control/relay_control_command.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include "libs/relay_control/case_insensitive_member.hpp"
#include "libs/relay_control/relay_control_protocol.hpp"

#include <cctype>

namespace relay {
namespace {

namespace json = boost::json;


std::expected<std::uint64_t, std::string> unsignedMember(const json::value& value, std::string_view name) {
  if (const auto* unsignedValue = value.if_uint64()) return *unsignedValue;
  if (const auto* signedValue = value.if_int64(); signedValue && *signedValue >= 0) {
    return static_cast<std::uint64_t>(*signedValue);
  }
  return std::unexpected("control command member " + std::string(name) + " is not an unsigned integer");
}

std::expected<std::string, std::string> stringMember(const json::value& value, std::string_view name) {
  if (const auto* text = value.if_string()) return std::string(text->data(), text->size());
  return std::unexpected("control command member " + std::string(name) + " is not a string");
}

std::expected<MediaRecoveryIdentity, std::string> recoveryMember(const json::value& value) {
  const auto* object = value.if_object();
  if (object == nullptr) return std::unexpected("control command member recovery is not an object");
  MediaRecoveryIdentity identity;
  for (const auto& member : *object) {
    if (member.value().is_null()) continue;
    std::string* target = nullptr;
    if (sameNameIgnoringCase(member.key(), "thread")) {
      target = &identity.thread;
    } else if (sameNameIgnoringCase(member.key(), "failedTurn")) {
      target = &identity.failedTurn;
    } else {
      return std::unexpected("control command recovery has an unknown member");
    }
    auto text = stringMember(member.value(), member.key());
    if (!text) return std::unexpected(text.error());
    *target = std::move(*text);
  }
  return identity;
}

}  // namespace

std::expected<RelayControlCommand, std::string> decodeRelayControlCommand(std::string_view line) {
  json::parse_options options;
  options.max_depth = 4;
  boost::system::error_code error;
  const json::value document = json::parse(line, error, {}, options);
  if (error) return std::unexpected("control command is not JSON: " + error.message());
  const auto* object = document.if_object();
  if (object == nullptr) return std::unexpected("control command is not a JSON object");
  RelayControlCommand command;
  for (const auto& member : *object) {
    const std::string_view name = member.key();
    const json::value& value = member.value();
    // A null leaves the member as it was, as for an absent one.
    if (value.is_null()) continue;
    std::expected<void, std::string> stored;
    auto storeText = [&](std::string& target) {
      auto text = stringMember(value, name);
      if (!text) return std::expected<void, std::string>(std::unexpected(text.error()));
      target = std::move(*text);
      return std::expected<void, std::string>();
    };
    auto storeUnsigned = [&](std::uint64_t& target) {
      auto number = unsignedMember(value, name);
      if (!number) return std::expected<void, std::string>(std::unexpected(number.error()));
      target = *number;
      return std::expected<void, std::string>();
    };
    if (sameNameIgnoringCase(name, "protocolVersion")) {
      const auto* version = value.if_int64();
      const auto* large = value.if_uint64();
      if (version != nullptr) {
        command.protocolVersion = *version;
      } else if (large != nullptr) {
        command.protocolVersion = -1;  // out of range: never 2
      } else {
        return std::unexpected("control command member protocolVersion is not an integer");
      }
    } else if (sameNameIgnoringCase(name, "id")) {
      stored = storeUnsigned(command.id);
    } else if (sameNameIgnoringCase(name, "epoch")) {
      stored = storeUnsigned(command.epoch);
    } else if (sameNameIgnoringCase(name, "action")) {
      stored = storeText(command.action);
    } else if (sameNameIgnoringCase(name, "service")) {
      stored = storeText(command.service);
    } else if (sameNameIgnoringCase(name, "accessToken")) {
      stored = storeText(command.accessToken);
    } else if (sameNameIgnoringCase(name, "accountID")) {
      stored = storeText(command.accountID);
    } else if (sameNameIgnoringCase(name, "credentialRevision")) {
      stored = storeText(command.credentialRevision);
    } else if (sameNameIgnoringCase(name, "recovery")) {
      auto recovery = recoveryMember(value);
      if (!recovery) return std::unexpected(recovery.error());
      command.recovery = std::move(*recovery);
    } else {
      return std::unexpected("control command has an unknown member");
    }
    if (!stored) return std::unexpected(stored.error());
  }
  return command;
}

std::string encodeRelayControlAck(const RelayControlAck& ack) {
  // The code is one of three fixed words, so it needs no escaping.
  return "{\"protocolVersion\":" + std::to_string(relay_control::kProtocolVersion) + ",\"id\":" + std::to_string(ack.id) + ",\"epoch\":" + std::to_string(ack.epoch) +
         ",\"accepted\":" + (ack.accepted ? "true" : "false") + ",\"code\":\"" + ack.code + "\"}\n";
}

}  // namespace relay
