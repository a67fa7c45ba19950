#pragma once
// One command line of the control channel and its acknowledgement line.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace relay {

struct MediaRecoveryIdentity {
  std::string thread = {};
  std::string failedTurn = {};
  friend bool operator==(const MediaRecoveryIdentity&, const MediaRecoveryIdentity&) = default;
};

struct RelayControlCommand {
  std::int64_t protocolVersion = 0;
  std::uint64_t id = 0;
  std::string action = {};
  std::uint64_t epoch = 0;
  std::string service = {};
  std::string accessToken = {};
  std::string accountID = {};
  std::string credentialRevision = {};
  std::optional<MediaRecoveryIdentity> recovery = {};
  friend bool operator==(const RelayControlCommand&, const RelayControlCommand&) = default;
};

struct RelayControlAck {
  std::uint64_t id = 0;
  std::uint64_t epoch = 0;
  bool accepted = false;
  std::string code = {};
  friend bool operator==(const RelayControlAck&, const RelayControlAck&) = default;
};

// Member names match without regard to case; an unknown member, a value of the wrong type (a negative
// or fractional id or epoch), anything after the object or an empty line makes the line bad.
std::expected<RelayControlCommand, std::string> decodeRelayControlCommand(std::string_view line);

// {"protocolVersion":2,"id":..,"epoch":..,"accepted":..,"code":".."} and a line feed.
std::string encodeRelayControlAck(const RelayControlAck& ack);

}  // namespace relay
