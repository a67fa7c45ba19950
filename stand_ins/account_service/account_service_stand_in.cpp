#include "stand_ins/account_service/account_service_stand_in.hpp"

#include <boost/url/parse.hpp>

#include "foundation/json/json_text.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace stand_ins {
namespace {

using foundation::Json;
using foundation::JsonObject;

std::string pathOf(const StandInRequest& request) { return request.target.substr(0, request.target.find('?')); }

// The decoded value of a query item of the request, or nothing.
std::optional<std::string> queryValue(const StandInRequest& request, std::string_view name) {
  const auto target = boost::urls::parse_origin_form(request.target);
  if (!target) return std::nullopt;
  const auto found = target->params().find(name);
  if (found == target->params().end() || !(*found).has_value) return std::nullopt;
  return std::string((*found).value);
}

bool isNonce(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool isPort(std::string_view text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const int port = std::stoi(std::string(text));
  return port >= 1 && port <= 65535;
}

// "/<locale>/auth/native" plus `suffix`, the locale being one path component.
bool isSignInPath(std::string_view path, std::string_view suffix) {
  const std::string tail = "/auth/native" + std::string(suffix);
  if (path.size() <= tail.size() + 1 || !path.ends_with(tail) || path.front() != '/') return false;
  const std::string_view locale = path.substr(1, path.size() - tail.size() - 1);
  return locale.find('/') == std::string_view::npos;
}

StandInResponse page(int status, std::string body) {
  return StandInResponse{.status = status,
                         .headers = {{"Content-Type", "text/html; charset=utf-8"},
                                     {"Content-Security-Policy", "default-src 'none'"},
                                     {"Cache-Control", "no-store"}},
                         .body = std::move(body)};
}

// The account's page: what a person sees, and the link that completes the sign-in. The nonce and port
// were checked to be digits only, so they go into the markup as they are.
StandInResponse signInPage(const StandInRequest& request, std::string_view path) {
  const auto nonce = queryValue(request, "native_nonce");
  const auto port = queryValue(request, "native_port");
  if (!nonce || !isNonce(*nonce) || !port || !isPort(*port)) {
    return page(400, "<!doctype html><title>Sign in</title><p>This sign-in link is not valid.</p>\n");
  }
  return page(200, "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Sign in</title></head><body>"
                   "<h1>Sign in to Corvane Talvo</h1>"
                   "<p>The local account of the stand-in account service: Person (person@example.test).</p>"
                   "<p><a id=\"continue\" href=\"" + std::string(path) + "/complete?native_nonce=" + *nonce +
                   "&amp;native_port=" + *port + "\">Continue as Person</a></p></body></html>\n");
}

StandInResponse signInCompletion(const StandInRequest& request) {
  const auto nonce = queryValue(request, "native_nonce");
  const auto callback = nonce ? AccountServiceStandIn::signInCallbackURL(*nonce) : std::nullopt;
  if (!callback) return page(400, "<!doctype html><title>Sign in</title><p>This sign-in link is not valid.</p>\n");
  StandInResponse redirect = page(302, "<!doctype html><title>Sign in</title><p>Returning to Corvane Talvo.</p>\n");
  redirect.headers.emplace_back("Location", *callback);
  return redirect;
}

Json tokenRecord() {
  return JsonObject{{"token", std::string(AccountServiceStandIn::kIssuedAccessToken)},
                    {"expire_at", 4'102'444'800},
                    {"refresh_token", std::string(AccountServiceStandIn::kIssuedRefreshToken)},
                    {"refresh_expire_at", 4'105'036'800}};
}

Json creditRecord(std::string period, std::int64_t count, std::int64_t used) {
  return JsonObject{{"period", std::move(period)}, {"reset_time", 1'767'225'600}, {"count", count},
                    {"used", used},               {"remain", count - used},     {"extra_total", 0},
                    {"extra_quota", 0}};
}

}  // namespace

AccountServiceStandIn::AccountServiceStandIn(std::uint16_t port) {
  server_ = std::make_unique<LoopbackHttpsServer>(
      testServerIdentity(), [this](const StandInRequest& request) { return answer(request); }, port);
}

std::optional<std::string> AccountServiceStandIn::signInCallbackURL(std::string_view nonce) {
  if (!isNonce(nonce)) return std::nullopt;
  return "corvane-talvo://auth/native-callback?token=" + std::string(kIssuedAccessToken) + "&nonce=" + std::string(nonce);
}

AccountServiceStandIn::~AccountServiceStandIn() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  holdChanged_.notify_all();
}

void AccountServiceStandIn::holdNext(std::string_view path) {
  const std::lock_guard lock(mutex_);
  pathToHold_ = std::string(path);
}

bool AccountServiceStandIn::waitUntilHeld(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return holdChanged_.wait_for(lock, limit, [this] { return holding_; });
}

void AccountServiceStandIn::releaseHeld() {
  {
    const std::lock_guard lock(mutex_);
    holding_ = false;
  }
  holdChanged_.notify_all();
}

void AccountServiceStandIn::holdIfAsked(std::string_view path) {
  std::unique_lock lock(mutex_);
  if (pathToHold_ != path) return;
  pathToHold_.reset();
  holding_ = true;
  holdChanged_.notify_all();
  holdChanged_.wait(lock, [this] { return !holding_ || closing_; });
}

std::string AccountServiceStandIn::webBaseURL() { return "https://localhost"; }

std::string AccountServiceStandIn::connectTo() const { return "localhost:443:127.0.0.1:" + std::to_string(port()); }

std::string AccountServiceStandIn::certificateAuthorityFile() { return testCaCertificate(); }

void AccountServiceStandIn::script(std::string_view path, StandInResponse response) {
  const std::lock_guard lock(mutex_);
  auto found = scripted_.find(path);
  if (found == scripted_.end()) found = scripted_.emplace(std::string(path), std::deque<StandInResponse>{}).first;
  found->second.push_back(std::move(response));
}

std::vector<StandInRequest> AccountServiceStandIn::requestsFor(std::string_view path) const {
  std::vector<StandInRequest> matching;
  for (auto& request : requests()) {
    if (pathOf(request) == path) matching.push_back(std::move(request));
  }
  return matching;
}

StandInResponse AccountServiceStandIn::envelope(std::int64_t code, std::string message, std::optional<Json> data,
                                                int status) {
  JsonObject body{{"code", code}, {"msg", std::move(message)}};
  if (data) body.emplace("data", std::move(*data));
  return rawBody(*foundation::writeJson(Json(std::move(body))), status);
}

StandInResponse AccountServiceStandIn::rawBody(std::string body, int status) {
  return StandInResponse{.status = status, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

Json AccountServiceStandIn::defaultUserRecord() {
  return JsonObject{{"id", "user-1"},        {"email", "person@example.test"}, {"phone", ""},
                    {"avatar", "https://localhost/avatar.png"}, {"register_type", "email"}, {"nickname", "Person"},
                    {"token", tokenRecord()}};
}

Json AccountServiceStandIn::defaultMembershipRecord() {
  return JsonObject{{"create_time", 1'700'000'000}, {"interval", "month"},      {"next_billing_time", 1'767'225'600.5},
                    {"plan_id", 7},                 {"pay_status", "paid"},     {"payment_method", "card"},
                    {"plan_name", "Pro"},           {"is_ios", false},          {"subscription_status", "active"}};
}

Json AccountServiceStandIn::defaultUsageRecord() {
  return JsonObject{{"user_type", "member"},
                    {"user_type_detail", "pro"},
                    {"show_new_plan", true},
                    {"new_advanced_credit", creditRecord("monthly", 500, 120)},
                    {"new_advanced_daily_fallback_credit",
                     [] {
                       Json credit = creditRecord("daily", 20, 0);
                       credit.ifObject()->emplace("enabled", true);
                       return credit;
                     }()},
                    {"basic_credit", creditRecord("daily", 50, 10)}};
}

StandInResponse AccountServiceStandIn::answer(const StandInRequest& request) {
  const std::string path = pathOf(request);
  holdIfAsked(path);
  {
    const std::lock_guard lock(mutex_);
    if (auto found = scripted_.find(path); found != scripted_.end() && !found->second.empty()) {
      StandInResponse scripted = std::move(found->second.front());
      found->second.pop_front();
      return scripted;
    }
  }
  if (path == kUserInfoPath || path == kTokenRefreshPath) return envelope(0, "success", defaultUserRecord());
  if (path == kPaymentInfoPath) return envelope(0, "success", defaultMembershipRecord());
  if (path == kUsagePath) return envelope(0, "success", defaultUsageRecord());
  if (path == kLogoutPath) return envelope(0, "success", Json(nullptr));
  if (feedbackLog_ && path == kFeedbackImagePath) {
    std::fprintf(feedbackLog_, "feedback image: %zu bytes\n", request.body.size());
  } else if (feedbackLog_ && path == kFeedbackRecordPath) {
    std::fprintf(feedbackLog_, "feedback record: %s\n", request.body.c_str());
  }
  if (feedbackLog_) std::fflush(feedbackLog_);
  if (path == kFeedbackImagePath) {
    return envelope(0, "success", JsonObject{{"images", "https://localhost/feedback/image-1.jpg"}});
  }
  if (path == kFeedbackRecordPath) return envelope(0, "success", JsonObject{{"feedback_id", "feedback-1"}});
  if (request.method == "GET" && isSignInPath(path, "")) return signInPage(request, path);
  if (request.method == "GET" && isSignInPath(path, "/complete")) return signInCompletion(request);
  return envelope(404, "Not Found", std::nullopt, 404);
}

}  // namespace stand_ins
