#include "relay/control/relay_control_state.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "libs/relay_control/relay_control_protocol.hpp"
#include "relay/control/turn_metadata.hpp"

namespace relay {
namespace {

constexpr std::size_t kAccessTokenLimit = 32 * 1024;
constexpr std::size_t kAccountIDLimit = 256;
constexpr std::size_t kMediaRecoveryScopeLimit = 32;
constexpr std::size_t kMediaRejectionLimit = 128;
constexpr auto kMediaRejectionLifetime = std::chrono::minutes(10);
constexpr auto kMediaRecoveryLifetime = std::chrono::minutes(10);

constexpr std::string_view kApplied = "applied";
constexpr std::string_view kInvalidCommand = "invalidCommand";
constexpr std::string_view kRotationPendingOrStale = "credentialRotationPendingOrStale";

bool isTokenCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
}

}  // namespace

bool isBearerJWT(std::string_view headerValue) {
  constexpr std::string_view kBearer = "Bearer ";
  if (!headerValue.starts_with(kBearer)) return false;
  std::string_view rest = headerValue.substr(kBearer.size());
  int parts = 0;
  for (;;) {
    const auto dot = rest.find('.');
    const std::string_view part = rest.substr(0, dot);
    if (part.empty()) return false;
    for (const char c : part) {
      if (!isTokenCharacter(c)) return false;
    }
    ++parts;
    if (dot == std::string_view::npos) break;
    rest = rest.substr(dot + 1);
  }
  return parts == 3;
}

bool isAccessTokenShape(std::string_view token) {
  return token.size() <= kAccessTokenLimit && isBearerJWT("Bearer " + std::string(token));
}

bool isAccountIDShape(std::string_view accountID) {
  if (accountID.empty() || accountID.size() > kAccountIDLimit) return false;
  for (const char c : accountID) {
    if (!isTokenCharacter(c)) return false;
  }
  return true;
}

bool isUUIDShaped(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphenPosition = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphenPosition ? text[i] != '-' : std::isxdigit(static_cast<unsigned char>(text[i])) == 0) return false;
  }
  return true;
}

bool isCredentialRevisionShape(std::string_view revision) { return isUUIDShaped(revision); }

bool tokensMatch(std::string_view stored, std::string_view presented) {
  if (stored.empty() || stored.size() != presented.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    difference |= static_cast<unsigned char>(stored[i] ^ presented[i]);
  }
  return difference == 0;
}

RelayControlState::RelayControlState() : service_(kCorvaneService) {}

RelayControlAck RelayControlState::apply(const RelayControlCommand& command, TimePoint now) {
  const std::lock_guard lock(mutex_);
  RelayControlAck ack{command.id, command.epoch, false, std::string(kInvalidCommand)};
  if (closed_ || command.protocolVersion != relay_control::kProtocolVersion || command.id == 0 || command.id <= lastID_ || command.epoch == 0) {
    return ack;
  }
  lastID_ = command.id;
  const bool revisionAllowed = command.action == "setVodiDUD" || command.credentialRevision.empty();
  const bool mediaAction = command.action == "beginMediaRecovery" || command.action == "endMediaRecovery";
  if (!revisionAllowed || (command.recovery.has_value() && !mediaAction)) return ack;
  std::string code(kInvalidCommand);
  if (applyAction(command, now, code)) {
    ack.accepted = true;
    ack.code = kApplied;
  } else {
    ack.code = std::move(code);
  }
  return ack;
}

bool RelayControlState::applyAction(const RelayControlCommand& command, TimePoint now, std::string& code) {
  const std::string& action = command.action;
  const bool noService = command.service.empty();
  const bool noAccount = command.accountID.empty();
  const bool noToken = command.accessToken.empty();
  if (action == "prepareCorvane") {
    if (!isAccessTokenShape(command.accessToken) || !noService || !noAccount) return false;
    if (pendingEpoch_ != 0 || command.epoch <= corvaneEpoch_) {
      code = kRotationPendingOrStale;
      return false;
    }
    pendingEpoch_ = command.epoch;
    pendingToken_ = command.accessToken;
    return true;
  }
  if (action == "commitCorvane" || action == "abortCorvane") {
    if (!noService || !noAccount || !noToken) return false;
    if (pendingEpoch_ == 0 || command.epoch != pendingEpoch_) return false;
    if (action == "commitCorvane") {
      corvaneEpoch_ = pendingEpoch_;
      corvaneToken_ = std::move(pendingToken_);
      mediaRejections_.clear();
    }
    pendingEpoch_ = 0;
    pendingToken_.clear();
    return true;
  }
  if (action == "clearCorvane") {
    if (!noService || !noAccount || !noToken) return false;
    if (command.epoch <= corvaneEpoch_ || command.epoch <= pendingEpoch_) return false;
    corvaneEpoch_ = command.epoch;
    corvaneToken_.clear();
    mediaRejections_.clear();
    pendingEpoch_ = 0;
    pendingToken_.clear();
    return true;
  }
  if (action == "setVodiDUD") {
    if (!isAccessTokenShape(command.accessToken) || !isAccountIDShape(command.accountID) ||
        !isCredentialRevisionShape(command.credentialRevision) || !noService) {
      return false;
    }
    if (command.epoch <= vodiDUDEpoch_) return false;
    vodiDUDEpoch_ = command.epoch;
    vodiDUDToken_ = command.accessToken;
    vodiDUDAccount_ = command.accountID;
    vodiDUDCredentialRevision_ = command.credentialRevision;
    return true;
  }
  if (action == "clearVodiDUD") {
    if (!noService || !noToken || !noAccount) return false;
    if (command.epoch <= vodiDUDEpoch_) return false;
    vodiDUDEpoch_ = command.epoch;
    vodiDUDToken_.clear();
    vodiDUDAccount_.clear();
    vodiDUDCredentialRevision_.clear();
    return true;
  }
  if (action == "selectService") {
    if ((command.service != kCorvaneService && command.service != kVodiDUDService) || !noToken || !noAccount) {
      return false;
    }
    if (command.epoch <= serviceEpoch_) return false;
    serviceEpoch_ = command.epoch;
    service_ = command.service;
    return true;
  }
  if (action == "beginMediaRecovery" || action == "endMediaRecovery") {
    const auto& recovery = command.recovery;
    if (!recovery || !isUUIDShaped(recovery->thread) || !isUUIDShaped(recovery->failedTurn) ||
        !noToken || !noService || !noAccount) {
      return false;
    }
    if (action == "endMediaRecovery") {
      const auto scope = mediaRecoveries_.find(recovery->thread);
      if (scope == mediaRecoveries_.end()) return true;
      if (scope->second->identity != *recovery) return false;
      mediaRecoveries_.erase(scope);
      return true;
    }
    if (command.epoch != corvaneEpoch_ || corvaneToken_.empty() || pendingEpoch_ != 0) return false;
    const auto rejection = mediaRejections_.find(recovery->thread);
    if (rejection == mediaRejections_.end() || rejection->second.failedTurn != recovery->failedTurn ||
        rejection->second.epoch != command.epoch || now - rejection->second.recordedAt > kMediaRejectionLifetime) {
      return false;
    }
    if (mediaRecoveries_.contains(recovery->thread) || mediaRecoveries_.size() >= kMediaRecoveryScopeLimit) return false;
    mediaRejections_.erase(rejection);
    auto scope = std::make_shared<MediaRecoveryScope>();
    scope->identity = *recovery;
    scope->epoch = command.epoch;
    scope->expires = now + kMediaRecoveryLifetime;
    mediaRecoveries_.emplace(recovery->thread, std::move(scope));
    return true;
  }
  return false;
}

RelayRouteDecision RelayControlState::snapshot(std::string_view authorization, std::string_view requestedService) const {
  const std::lock_guard lock(mutex_);
  std::string_view token = authorization;
  if (authorization.size() > 6 && authorization.starts_with("Bearer ")) token = authorization.substr(7);
  const bool currentMatches = tokensMatch(corvaneToken_, token);
  const bool pendingMatches = tokensMatch(pendingToken_, token);
  if (closed_ || (!currentMatches && !pendingMatches)) return {{}, "accountIdentityRejected"};
  if (requestedService == kCorvaneService) {
    return {{std::string(kCorvaneService), currentMatches ? corvaneEpoch_ : pendingEpoch_, std::string(token), {}, {}},
            {}};
  }
  if (requestedService == kVodiDUDService) {
    if (vodiDUDToken_.empty()) return {{}, "vodiDUDNotConnected"};
    return {{std::string(kVodiDUDService), 0, vodiDUDToken_, vodiDUDAccount_, vodiDUDCredentialRevision_}, {}};
  }
  return {{}, "conversationServiceUnresolved"};
}

void RelayControlState::close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
  corvaneToken_.clear();
  pendingToken_.clear();
  vodiDUDToken_.clear();
  vodiDUDAccount_.clear();
  vodiDUDCredentialRevision_.clear();
}

bool RelayControlState::closed() const {
  const std::lock_guard lock(mutex_);
  return closed_;
}

RelayControlStateView RelayControlState::view() const {
  const std::lock_guard lock(mutex_);
  return {closed_,        lastID_,         corvaneEpoch_,          corvaneToken_,
          pendingEpoch_,  pendingToken_,   vodiDUDEpoch_,          vodiDUDToken_,
          vodiDUDAccount_, vodiDUDCredentialRevision_, serviceEpoch_, service_};
}

void RelayControlState::recordMediaRejection(const std::string& thread, const std::string& failedTurn,
                                             std::uint64_t epoch, TimePoint now) {
  const std::lock_guard lock(mutex_);
  if (closed_ || epoch == 0 || epoch != corvaneEpoch_ || pendingEpoch_ != 0) return;
  if (mediaRejections_.size() >= kMediaRejectionLimit && !mediaRejections_.contains(thread)) {
    mediaRejections_.erase(std::ranges::min_element(mediaRejections_, {}, [](const auto& entry) {
      return entry.second.recordedAt;
    }));
  }
  mediaRejections_[thread] = MediaRejection{failedTurn, epoch, now};
}

std::shared_ptr<MediaRecoveryScope> RelayControlState::matchMediaRecovery(std::string_view sessionID,
                                                                          std::string_view turnMetadata) {
  const std::lock_guard lock(mutex_);
  const auto found = mediaRecoveries_.find(sessionID);
  if (found == mediaRecoveries_.end()) return nullptr;
  const auto& scope = found->second;
  const auto metadata = decodeTurnMetadata(turnMetadata);
  if (!metadata || metadata->threadID != scope->identity.thread || !isUUIDShaped(metadata->turnID) ||
      metadata->turnID == scope->identity.failedTurn || metadata->requestKind != "compaction" ||
      metadata->compactionTrigger != "manual" || metadata->compactionPhase != "standalone_turn") {
    return nullptr;
  }
  if (scope->compactTurn.empty()) scope->compactTurn = metadata->turnID;
  return scope->compactTurn == metadata->turnID ? scope : nullptr;
}

MediaRecoveryAdmission RelayControlState::recoveryAdmission(const RelayRouteSnapshot& route,
                                                            const MediaRecoveryScope* scope, TimePoint now) const {
  const std::lock_guard lock(mutex_);
  const std::uint64_t admitted = scope != nullptr ? scope->epoch : route.corvaneEpoch;
  if (route.service != kCorvaneService || admitted == 0 || admitted != route.corvaneEpoch || closed_ ||
      corvaneToken_.empty() || corvaneEpoch_ != admitted || pendingEpoch_ != 0) {
    return MediaRecoveryAdmission::accountChanged;
  }
  if (scope != nullptr) {
    const auto registered = mediaRecoveries_.find(scope->identity.thread);
    if (registered == mediaRecoveries_.end() || registered->second.get() != scope || now >= scope->expires) {
      return MediaRecoveryAdmission::recoveryExpired;
    }
  }
  return MediaRecoveryAdmission::admitted;
}

bool RelayControlState::allowsMediaContinuation(std::string_view turnMetadata, const RelayRouteSnapshot& route) const {
  if (turnMetadata.find("corvane_media_recovery_epoch") == std::string_view::npos) return true;
  const auto member = recoveryEpochMember(turnMetadata);
  if (!member.decoded) return false;
  if (!member.raw) return true;
  const std::string& raw = *member.raw;
  if (raw.size() < 3 || raw.front() != '"' || raw.back() != '"') return false;
  const std::string_view digits = std::string_view(raw).substr(1, raw.size() - 2);
  std::uint64_t epoch = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), epoch);
  if (failure != std::errc() || end != digits.data() + digits.size() || route.service != kCorvaneService) return false;
  const std::lock_guard lock(mutex_);
  return epoch != 0 && epoch == route.corvaneEpoch && epoch == corvaneEpoch_ && !closed_ && !corvaneToken_.empty() &&
         pendingEpoch_ == 0;
}

}  // namespace relay
