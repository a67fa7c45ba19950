#pragma once
// The relay's one control state: the credentials the application pushed, the selected service and the
// media-budget recovery bookkeeping. The control task changes it (`apply`, `close`); every request
// reads it once (`snapshot`). One lock guards all of it.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "relay/control/relay_control_command.hpp"

namespace relay {

inline constexpr std::string_view kCorvaneService = "corvane";
inline constexpr std::string_view kVodiDUDService = "vodidud";

struct RelayRouteSnapshot {
  std::string service = {};
  std::uint64_t corvaneEpoch = 0;
  std::string accessToken = {};
  std::string accountID = {};
  std::string credentialRevision = {};
  friend bool operator==(const RelayRouteSnapshot&, const RelayRouteSnapshot&) = default;
};

struct RelayRouteDecision {
  RelayRouteSnapshot snapshot = {};
  std::string failureCode = {};  // empty on success
};

class RelayControlState {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  RelayControlState();

  RelayControlAck apply(const RelayControlCommand& command, TimePoint now);
  RelayRouteDecision snapshot(std::string_view authorization, std::string_view requestedService) const;
  void close();
  bool closed() const;

  // A media-budget refusal passed on for this thread and turn under the given maker epoch.
  void recordMediaRejection(const std::string& thread, const std::string& failedTurn, std::uint64_t epoch,
                            TimePoint now);

 private:
  struct MediaRejection {
    std::string failedTurn = {};
    std::uint64_t epoch = 0;
    TimePoint recordedAt;
  };
  struct MediaRecoveryScope {
    std::string failedTurn = {};
    std::uint64_t epoch = 0;
  };

  bool applyAction(const RelayControlCommand& command, TimePoint now, std::string& code);

  mutable std::mutex mutex_;
  bool closed_ = false;
  std::uint64_t lastID_ = 0;
  std::uint64_t corvaneEpoch_ = 0;
  std::string corvaneToken_ = {};
  std::uint64_t pendingEpoch_ = 0;
  std::string pendingToken_ = {};
  std::uint64_t vodiDUDEpoch_ = 0;
  std::string vodiDUDToken_ = {};
  std::string vodiDUDAccount_ = {};
  std::string vodiDUDCredentialRevision_ = {};
  std::uint64_t serviceEpoch_ = 0;
  std::string service_ = {};
  std::map<std::string, MediaRecoveryScope, std::less<>> mediaRecoveries_;
  std::map<std::string, MediaRejection, std::less<>> mediaRejections_;
};

// The shapes the channel accepts.
bool isBearerJWT(std::string_view headerValue);
bool isAccessTokenShape(std::string_view token);
bool isAccountIDShape(std::string_view accountID);
bool isCredentialRevisionShape(std::string_view revision);

// Equal lengths and every byte compared, without stopping at the first difference.
bool tokensMatch(std::string_view stored, std::string_view presented);

}  // namespace relay
