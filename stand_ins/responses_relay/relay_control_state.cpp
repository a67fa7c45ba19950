#include "stand_ins/responses_relay/relay_control_state.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "foundation/json/json_text.hpp"

namespace stand_in_relay {
namespace {

constexpr std::size_t kTokenByteLimit = 32'768;
constexpr std::size_t kAccountByteLimit = 256;

struct Recovery {
  std::string thread;
  std::string failedTurn;
};

struct Command {
  std::int64_t protocolVersion = 0;
  std::uint64_t id = 0;
  std::string action;
  std::uint64_t epoch = 0;
  std::string service;
  std::string accessToken;
  std::string accountID;
  std::string credentialRevision;
  std::optional<Recovery> recovery;
};

std::string lowercase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

std::optional<std::uint64_t> unsignedValue(const foundation::Json& value) {
  if (const auto* integer = value.ifInteger()) {
    if (*integer < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*integer);
  }
  if (const auto* large = value.ifUnsignedInteger()) return *large;
  return std::nullopt;
}

bool isIdentifierCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
}

bool isTokenShaped(std::string_view token) {
  if (token.empty() || token.size() > kTokenByteLimit) return false;
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = token.find('.', start);
    const std::string_view part = token.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty() || !std::all_of(part.begin(), part.end(), isIdentifierCharacter)) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 3;
}

bool isAccountShaped(std::string_view account) {
  return !account.empty() && account.size() <= kAccountByteLimit &&
         std::all_of(account.begin(), account.end(), isIdentifierCharacter);
}

bool isRevisionShaped(std::string_view revision) {
  if (revision.size() != 36) return false;
  for (std::size_t index = 0; index < revision.size(); ++index) {
    const bool hyphenPlace = index == 8 || index == 13 || index == 18 || index == 23;
    if (hyphenPlace ? revision[index] != '-' : std::isxdigit(static_cast<unsigned char>(revision[index])) == 0) {
      return false;
    }
  }
  return true;
}

std::optional<Recovery> decodeRecovery(const foundation::Json& value) {
  const auto* object = value.ifObject();
  if (object == nullptr) return std::nullopt;
  Recovery recovery;
  for (const auto& [name, member] : *object) {
    const std::string key = lowercase(name);
    const std::string* text = member.ifString();
    if (text == nullptr) return std::nullopt;
    if (key == "thread") {
      recovery.thread = *text;
    } else if (key == "failedturn") {
      recovery.failedTurn = *text;
    } else {
      return std::nullopt;
    }
  }
  return recovery;
}

// Member names match without regard to case; an unknown member or a mistyped value makes the line bad.
std::optional<Command> decodeCommand(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const auto document = foundation::readJson(line, {.allowScalarTopLevel = false});
  const auto* object = document ? document->ifObject() : nullptr;
  if (object == nullptr) return std::nullopt;
  Command command;
  for (const auto& [name, value] : *object) {
    const std::string key = lowercase(name);
    const std::string* text = value.ifString();
    if (key == "protocolversion") {
      const auto* integer = value.ifInteger();
      if (integer == nullptr) return std::nullopt;
      command.protocolVersion = *integer;
    } else if (key == "id" || key == "epoch") {
      const auto number = unsignedValue(value);
      if (!number) return std::nullopt;
      (key == "id" ? command.id : command.epoch) = *number;
    } else if (key == "recovery") {
      if (value.isNull()) continue;
      command.recovery = decodeRecovery(value);
      if (!command.recovery) return std::nullopt;
    } else if (key == "action" || key == "service" || key == "accesstoken" || key == "accountid" ||
               key == "credentialrevision") {
      if (text == nullptr) return std::nullopt;
      if (key == "action") command.action = *text;
      if (key == "service") command.service = *text;
      if (key == "accesstoken") command.accessToken = *text;
      if (key == "accountid") command.accountID = *text;
      if (key == "credentialrevision") command.credentialRevision = *text;
    } else {
      return std::nullopt;
    }
  }
  return command;
}

}  // namespace

std::string RelayControlAcknowledgement::line() const {
  return R"({"protocolVersion":2,"id":)" + std::to_string(id) + R"(,"epoch":)" + std::to_string(epoch) +
         R"(,"accepted":)" + (accepted ? "true" : "false") + R"(,"code":")" + code + "\"}\n";
}

std::optional<RelayControlAcknowledgement> RelayControlState::apply(std::string_view line) {
  const auto decoded = decodeCommand(line);
  if (!decoded) return std::nullopt;
  const Command& command = *decoded;
  RelayControlAcknowledgement refusal{command.id, command.epoch, false, "invalidCommand"};
  if (closed_ || command.protocolVersion != 2 || command.id == 0 || command.id <= lastID_ || command.epoch == 0) {
    return refusal;
  }
  lastID_ = command.id;
  const bool mediaAction = command.action == "beginMediaRecovery" || command.action == "endMediaRecovery";
  if (!command.credentialRevision.empty() && command.action != "setVodiDUD") return refusal;
  if (command.recovery && !mediaAction) return refusal;

  RelayControlAcknowledgement applied{command.id, command.epoch, true, "applied"};
  const bool noService = command.service.empty();
  const bool noAccount = command.accountID.empty();
  const bool noToken = command.accessToken.empty();
  const std::string& action = command.action;
  if (action == "prepareCorvane") {
    if (!isTokenShaped(command.accessToken) || !noService || !noAccount) return refusal;
    if (pendingEpoch_ != 0 || command.epoch <= corvaneEpoch_) {
      return RelayControlAcknowledgement{command.id, command.epoch, false, "credentialRotationPendingOrStale"};
    }
    pendingEpoch_ = command.epoch;
    pendingToken_ = command.accessToken;
    return applied;
  }
  if (action == "commitCorvane" || action == "abortCorvane") {
    if (!noService || !noAccount || !noToken || pendingEpoch_ == 0 || command.epoch != pendingEpoch_) return refusal;
    if (action == "commitCorvane") {
      corvaneEpoch_ = pendingEpoch_;
      corvaneToken_ = pendingToken_;
    }
    pendingEpoch_ = 0;
    pendingToken_.clear();
    return applied;
  }
  if (action == "clearCorvane") {
    if (!noService || !noAccount || !noToken || command.epoch <= corvaneEpoch_ || command.epoch <= pendingEpoch_) {
      return refusal;
    }
    corvaneEpoch_ = command.epoch;
    corvaneToken_.clear();
    pendingEpoch_ = 0;
    pendingToken_.clear();
    return applied;
  }
  if (action == "setVodiDUD") {
    if (!isTokenShaped(command.accessToken) || !isAccountShaped(command.accountID) ||
        !isRevisionShaped(command.credentialRevision) || !noService || command.epoch <= vodiDUDEpoch_) {
      return refusal;
    }
    vodiDUDEpoch_ = command.epoch;
    vodiDUDToken_ = command.accessToken;
    vodiDUDAccount_ = command.accountID;
    vodiDUDCredentialRevision_ = command.credentialRevision;
    return applied;
  }
  if (action == "clearVodiDUD") {
    if (!noService || !noAccount || !noToken || command.epoch <= vodiDUDEpoch_) return refusal;
    vodiDUDEpoch_ = command.epoch;
    vodiDUDToken_.clear();
    vodiDUDAccount_.clear();
    vodiDUDCredentialRevision_.clear();
    return applied;
  }
  if (action == "selectService") {
    if ((command.service != "corvane" && command.service != "vodidud") || !noToken || !noAccount ||
        command.epoch <= serviceEpoch_) {
      return refusal;
    }
    serviceEpoch_ = command.epoch;
    service_ = command.service;
    return applied;
  }
  if (mediaAction) {
    if (!command.recovery || !isRevisionShaped(command.recovery->thread) ||
        !isRevisionShaped(command.recovery->failedTurn) || !noToken || !noService || !noAccount) {
      return refusal;
    }
    // No rejection is ever recorded here, so no recovery opens and none is left to end.
    return action == "endMediaRecovery" ? std::optional(applied) : std::optional(refusal);
  }
  return refusal;
}

void RelayControlState::close() {
  closed_ = true;
  corvaneToken_.clear();
  pendingToken_.clear();
  vodiDUDToken_.clear();
  vodiDUDAccount_.clear();
  vodiDUDCredentialRevision_.clear();
}

std::string RelayControlState::describe() const {
  foundation::JsonObject state{
      {"closed", closed_},
      {"lastID", lastID_},
      {"corvaneEpoch", corvaneEpoch_},
      {"corvaneToken", corvaneToken_},
      {"pendingEpoch", pendingEpoch_},
      {"pendingToken", pendingToken_},
      {"vodiDUDEpoch", vodiDUDEpoch_},
      {"vodiDUDToken", vodiDUDToken_},
      {"vodiDUDAccount", vodiDUDAccount_},
      {"vodiDUDCredentialRevision", vodiDUDCredentialRevision_},
      {"serviceEpoch", serviceEpoch_},
      {"service", service_},
  };
  return foundation::writeJson(foundation::Json(std::move(state))).value_or("{}");
}

}  // namespace stand_in_relay
