#pragma once
// The relay's one control state: the credentials the application pushed, the selected service and the
// media-budget recovery bookkeeping. The control task changes it (`apply`, `close`); every request
// reads it once (`snapshot`). One lock guards all of it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "libs/relay_control/relay_control_command.hpp"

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

// A thread in media-budget recovery. Identity, epoch and expiry never change; the bound compaction turn
// is guarded by the control state's lock; the rest belongs to the one request task that holds the scope
// (`held`), on the server's thread.
struct MediaRecoveryScope {
  using TimePoint = std::chrono::steady_clock::time_point;
  MediaRecoveryIdentity identity = {};
  std::uint64_t epoch = 0;
  TimePoint expires = {};
  std::string compactTurn = {};
  bool held = false;
  // Wake-ups of the request tasks waiting for `held` to clear; the holder calls them when it lets go.
  std::vector<std::function<void()>> waiting = {};
  std::uint8_t policy = 0;
  // A final refusal replayed to every later summary attempt: header fields and body.
  struct Rejection {
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
  };
  std::optional<Rejection> rejection = {};
};

// What the state holds, for a peer that shows it (the stand-in relay of the application's tests).
struct RelayControlStateView {
  bool closed = false;
  std::uint64_t lastID = 0;
  std::uint64_t corvaneEpoch = 0;
  std::string corvaneToken = {};
  std::uint64_t pendingEpoch = 0;
  std::string pendingToken = {};
  std::uint64_t vodiDUDEpoch = 0;
  std::string vodiDUDToken = {};
  std::string vodiDUDAccount = {};
  std::string vodiDUDCredentialRevision = {};
  std::uint64_t serviceEpoch = 0;
  std::string service = {};
};

enum class MediaRecoveryAdmission { admitted, accountChanged, recoveryExpired };

class RelayControlState {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  RelayControlState();

  RelayControlAck apply(const RelayControlCommand& command, TimePoint now);
  RelayRouteDecision snapshot(std::string_view authorization, std::string_view requestedService) const;
  void close();
  bool closed() const;
  RelayControlStateView view() const;

  // A media-budget refusal passed on for this thread and turn under the given maker epoch; kept only
  // while that epoch is the committed one and no rotation is pending. At most 128, oldest evicted.
  void recordMediaRejection(const std::string& thread, const std::string& failedTurn, std::uint64_t epoch,
                            TimePoint now);
  // The scope of the thread when this request is its recovery's compaction (the first such turn binds it).
  std::shared_ptr<MediaRecoveryScope> matchMediaRecovery(std::string_view sessionID, std::string_view turnMetadata);
  // Whether a request may go upstream: its maker credential must still be the committed one with no
  // rotation pending, and a recovery's scope must still be registered and unexpired.
  MediaRecoveryAdmission recoveryAdmission(const RelayRouteSnapshot& route, const MediaRecoveryScope* scope,
                                           TimePoint now) const;
  // A request whose turn metadata names a recovery epoch continues a recovery: only under the committed
  // maker credential that began it.
  bool allowsMediaContinuation(std::string_view turnMetadata, const RelayRouteSnapshot& route) const;

 private:
  struct MediaRejection {
    std::string failedTurn = {};
    std::uint64_t epoch = 0;
    TimePoint recordedAt;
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
  std::map<std::string, std::shared_ptr<MediaRecoveryScope>, std::less<>> mediaRecoveries_;
  std::map<std::string, MediaRejection, std::less<>> mediaRejections_;
};

// Exactly 36 characters, "-" at 8, 13, 18 and 23, hexadecimal digits elsewhere.
bool isUUIDShaped(std::string_view text);

// The shapes the channel accepts.
bool isBearerJWT(std::string_view headerValue);
bool isAccessTokenShape(std::string_view token);
bool isAccountIDShape(std::string_view accountID);
bool isCredentialRevisionShape(std::string_view revision);

// Equal lengths and every byte compared, without stopping at the first difference.
bool tokensMatch(std::string_view stored, std::string_view presented);

}  // namespace relay
