#pragma once
// The account service stand-in: HTTPS on the loopback interface with the test certificate authority's
// certificate, serving the account API and feedback API routes. Each route answers a well-formed
// default (a signed-in user with a token, a membership, a usage record, a refreshed token, a sign-out,
// an uploaded image link, an accepted feedback record) unless the test scripted answers for it; scripted
// answers are used once each, in order, and may play any failure: a business error, a malformed or
// oversized body, a slow answer, a dropped or stalled connection. Every request is kept.
//
// It also serves the native sign-in page of its one local account: "/<locale>/auth/native" with the
// query the application opens it with shows the account and a link to ".../auth/native/complete", which
// hands the browser on to the application's deep link with the issued token and the attempt's nonce.
//
// Clients reach it under the host name "localhost" on port 443 through a connect-to entry
// (`connectTo()`), so the web base URL they are given is a plain origin without port.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"
#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace stand_ins {

class AccountServiceStandIn {
 public:
  // Route paths as the API client requests them.
  static constexpr std::string_view kUserInfoPath = "/api/v1/user/info";
  static constexpr std::string_view kPaymentInfoPath = "/api/v1/payment/info";
  static constexpr std::string_view kUsagePath = "/api/v1/completion/limit/user";
  static constexpr std::string_view kTokenRefreshPath = "/api/v1/user/token/refresh";
  static constexpr std::string_view kLogoutPath = "/api/v1/user/logout";
  static constexpr std::string_view kFeedbackImagePath = "/api/v1/app/feedback/image";
  static constexpr std::string_view kFeedbackRecordPath = "/api/v1/app/feedback/v2";

  // The deep link the sign-in page completes with: the nonce must be 64 lower-case hexadecimal digits.
  static std::optional<std::string> signInCallbackURL(std::string_view nonce);

  // The token the default user record and the default refresh answer carry.
  static constexpr std::string_view kIssuedAccessToken = "stand-in-access-token-0001";
  static constexpr std::string_view kIssuedRefreshToken = "stand-in-refresh-token-0001";

  // Port 0 takes a free port.
  explicit AccountServiceStandIn(std::uint16_t port = 0);
  ~AccountServiceStandIn();
  AccountServiceStandIn(const AccountServiceStandIn&) = delete;
  AccountServiceStandIn& operator=(const AccountServiceStandIn&) = delete;

  // "https://localhost": the web base URL the client under test is given.
  static std::string webBaseURL();
  // "localhost:443:127.0.0.1:<port>": routes the base URL's host to this server.
  std::string connectTo() const;
  // The test authority's certificate, which the client under test trusts.
  static std::string certificateAuthorityFile();
  std::uint16_t port() const { return server_->port(); }

  // The next request for `path` gets `response` (queued behind earlier scripted answers).
  void script(std::string_view path, StandInResponse response);
  // Holds the next request for `path` unanswered until `releaseHeld()` (a request kept in flight while
  // the test does something else); the stand-in answers nothing else meanwhile.
  void holdNext(std::string_view path);
  // True once the held request has arrived; false when it did not arrive within `limit`.
  bool waitUntilHeld(std::chrono::milliseconds limit);
  // Lets the held request go on to its answer.
  void releaseHeld();
  // Every request received so far, in arrival order; those for one path (query ignored).
  std::vector<StandInRequest> requests() const { return server_->requests(); }
  std::vector<StandInRequest> requestsFor(std::string_view path) const;
  // From now on a line for each feedback request arrives on `out` as it comes ("feedback image: N bytes",
  // "feedback record: <body>"), so a person running the program sees what a report or a rating sent.
  void logFeedbackTo(std::FILE* out) { feedbackLog_ = out; }

  // A JSON answer with status `status`: {"code": code, "msg": message, "data": data} (no "data" member
  // when `data` is absent).
  static StandInResponse envelope(std::int64_t code, std::string message,
                                  std::optional<foundation::Json> data = std::nullopt, int status = 200);
  // A body given as is, with a JSON content type.
  static StandInResponse rawBody(std::string body, int status = 200);

  // The data records of the default answers.
  static foundation::Json defaultUserRecord();
  static foundation::Json defaultMembershipRecord();
  static foundation::Json defaultUsageRecord();

 private:
  StandInResponse answer(const StandInRequest& request);

  // Blocks the server's thread while the request for `path` is held.
  void holdIfAsked(std::string_view path);

  mutable std::mutex mutex_;
  std::map<std::string, std::deque<StandInResponse>, std::less<>> scripted_;
  std::optional<std::string> pathToHold_;
  bool holding_ = false;
  bool closing_ = false;
  std::FILE* feedbackLog_ = nullptr;
  std::condition_variable holdChanged_;
  std::unique_ptr<LoopbackHttpsServer> server_;
};

}  // namespace stand_ins
