#pragma once
// One command on the relay's control channel and the acknowledgement the relay answers it with: one
// compact JSON object per line each way.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"
#include "libs/relay_control/relay_control_protocol.hpp"
#include "libs/relay_control/responses_relay_control_channel_failure.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ResponsesRelayControlAction, prepareCorvane, commitCorvane, abortCorvane, clearCorvane,
                      setVodiDUD, clearVodiDUD, selectService, beginMediaRecovery, endMediaRecovery);

// A thread whose media exceeded the model's budget, and the turn that was refused.
struct ResponsesRelayMediaRecovery {
  std::string thread;
  std::string failedTurn;
  friend bool operator==(const ResponsesRelayMediaRecovery&, const ResponsesRelayMediaRecovery&) = default;
};

// What a caller asks for; the channel adds the protocol version and the command's id.
struct ResponsesRelayControlRequest {
  ResponsesRelayControlRequest(ResponsesRelayControlAction requestAction, std::uint64_t requestEpoch)
      : action(requestAction), epoch(requestEpoch) {}

  ResponsesRelayControlAction action;
  std::uint64_t epoch;
  std::optional<std::string> service;
  std::optional<std::string> accessToken;
  std::optional<std::string> accountID;
  std::optional<foundation::Uuid> credentialRevision;
  std::optional<ResponsesRelayMediaRecovery> recovery;
};

// Lines of this many bytes or more, line feed included, are never sent.
inline constexpr std::size_t kResponsesRelayControlLineLimit = relay_control::kLineLimit;

// The command with `id` as one line with its line feed; encodingFailed or messageTooLarge.
std::expected<std::string, ResponsesRelayControlChannelFailure> encodeResponsesRelayControlCommand(
    const ResponsesRelayControlRequest& request, std::uint64_t id);

struct ResponsesRelayControlAcknowledgement {
  std::int64_t protocolVersion = 0;
  std::uint64_t id = 0;
  std::uint64_t epoch = 0;
  bool accepted = false;
  std::string code;
  friend bool operator==(const ResponsesRelayControlAcknowledgement&,
                         const ResponsesRelayControlAcknowledgement&) = default;
};

// One acknowledgement line without its line feed; nothing when a member is missing or mistyped.
std::optional<ResponsesRelayControlAcknowledgement> decodeResponsesRelayControlAcknowledgement(std::string_view line);

// Whether the acknowledgement applies the command `id` with `epoch`: nothing on success, else
// rejected with the relay's code or invalidAcknowledgement.
std::optional<ResponsesRelayControlChannelFailure> judgeResponsesRelayControlAcknowledgement(
    const ResponsesRelayControlAcknowledgement& acknowledgement, std::uint64_t id, std::uint64_t epoch);

}  // namespace wayfern
