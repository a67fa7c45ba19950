#include "app/account/account_client/api/macos_corvane_api_client.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <optional>
#include <utility>
#include <vector>

#include "app/account/account_client/api/corvane_api_error_reports.hpp"
#include "app/account/account_client/corvane_envelope.hpp"
#include "app/account/account_client/corvane_membership_dto.hpp"
#include "app/account/account_client/corvane_usage_dto.hpp"
#include "app/account/account_client/corvane_user_dto.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/system_information.hpp"

namespace wayfern {

struct MacOSCorvaneAPIClient::Plan {
  CorvaneResource resource;
  std::string method;
  std::string path;  // under the API base URL, without query
  std::vector<std::pair<std::string, std::string>> query;
  std::optional<std::string> authorization;
  std::optional<std::string> body;
  std::string requestPath = {};  // the URL's path as sent, for reports
};

namespace {

template <typename T>
using APIClientResult = CorvaneClient::Result<T>;

CorvaneAPIErrorEvidence apiErrorEvidenceOf(std::int64_t code, std::string_view message) {
  return CorvaneAPIErrorEvidence{
      code, std::string(foundation::text::prefixOfGraphemes(message, MacOSCorvaneAPIClient::kEvidenceMessageCharacters))};
}

// "https://host" and "https://host/" both give "https://host/api/".
std::string apiBaseURLOf(std::string webBaseURL) {
  while (!webBaseURL.empty() && webBaseURL.back() == '/') webBaseURL.pop_back();
  return webBaseURL + "/api/";
}

// Steps of the pipeline after a 2xx answer: the envelope, its business code and its data. `signOut`
// succeeds with code 0 whatever its data; the other operations need data.
template <class Record, class Plan>
APIClientResult<std::optional<Record>> unwrapCorvaneEnvelope(const Plan& plan, std::string_view body) {
  const CorvaneResource resource = plan.resource;
  auto envelope = decodeCorvaneEnvelope<Record>(body);
  if (!envelope) {
    auto details = CorvaneResponseDecodingFailure::fromError(envelope.error());
    recordCorvaneDecodingFailure(details, plan.requestPath, plan.method);
    return std::unexpected(CorvaneClientFailure::decodingFailed(resource, std::move(details)));
  }
  if (envelope->code != 0) {
    submitCorvaneBusinessRejectedReport(resource, envelope->code, envelope->message);
    return std::unexpected(CorvaneClientFailure::apiRejected(resource, apiErrorEvidenceOf(envelope->code, envelope->message)));
  }
  if (resource == CorvaneResource::signOut) return std::optional<Record>();
  if (!envelope->data) return std::unexpected(CorvaneClientFailure::responseDataMissing(resource));
  return std::move(envelope->data);
}

// The profile is validated before the credential.
APIClientResult<CorvaneUserResponse> userResponseOf(const CorvaneUserDTO& record) {
  CorvaneUserProfile user = record.profile();
  if (auto checked = user.validated(); !checked) {
    return std::unexpected(CorvaneClientFailure::invalidUser(checked.error()));
  }
  std::optional<CorvaneCredential> credential = record.credential();
  if (credential) {
    if (auto checked = credential->validate(); !checked) {
      return std::unexpected(CorvaneClientFailure::invalidCredential(checked.error()));
    }
  }
  return CorvaneUserResponse{std::move(user), std::move(credential)};
}

// Every failure but those recorded where they arose gets a record naming the operation.
template <typename T>
APIClientResult<T> recordedForOperation(APIClientResult<T> result, std::string_view operation) {
  if (result) return result;
  using FailureCase = CorvaneClientFailure::Case;
  switch (result.error().kind()) {
    case FailureCase::transport:
    case FailureCase::rejected:
    case FailureCase::decodingFailed:
    case FailureCase::apiRejected: break;
    default: recordCorvaneOperationFailure(result.error(), operation);
  }
  return result;
}

}  // namespace

MacOSCorvaneAPIClient::MacOSCorvaneAPIClient(const boost::asio::any_io_executor& executor,
                                             const MacOSCorvaneClientIdentity& identity, std::string applicationVersion,
                                             std::shared_ptr<CorvaneURLSession> session)
    : Actor(executor),
      apiBaseURL_(apiBaseURLOf(identity.webBaseURL)),
      applicationName_(identity.apiApplicationName),
      applicationVersion_(std::move(applicationVersion)),
      session_(session ? std::move(session) : std::make_shared<CorvaneURLSession>()) {}

MacOSCorvaneAPIClient::Plan MacOSCorvaneAPIClient::makePlan(CorvaneResource resource, std::string path,
                                                        bool withVersionQuery) const {
  Plan plan{resource, "GET", std::move(path), {}, std::nullopt, std::nullopt};
  if (withVersionQuery) plan.query = {{"app_name", applicationName_}, {"app_version", applicationVersion_}};
  return plan;
}

boost::asio::awaitable<CorvaneClient::Result<std::string>> MacOSCorvaneAPIClient::exchange(Plan& plan) {
  const std::string address = apiBaseURL_ + plan.path;
  const auto parsed = boost::urls::parse_uri(address);
  if (!parsed) co_return std::unexpected(CorvaneClientFailure::requestEncodingFailed(plan.resource));
  boost::urls::url url(*parsed);
  for (const auto& [name, value] : plan.query) url.params().append({name, value});
  plan.requestPath = std::string(url.path());
  const std::string& path = plan.requestPath;

  CorvaneHTTPRequest request{plan.method, std::string(url.buffer()), {{"Accept", "application/json"}}, plan.body};
  if (plan.body) request.headers.emplace_back("Content-Type", "application/json");
  request.headers.emplace_back("X-App-Name", applicationName_);
  request.headers.emplace_back("X-App-Version", applicationVersion_);
  request.headers.emplace_back("X-Time-Zone", platform::currentTimeZoneIdentifier());
  request.headers.emplace_back("X-Trace-ID", foundation::Uuid::random().text());
  if (plan.authorization) request.headers.emplace_back("Authorization", *plan.authorization);
  if (!CorvaneURLSession::isSendable(request)) {
    co_return std::unexpected(CorvaneClientFailure::requestEncodingFailed(plan.resource));
  }

  auto sending = session_->send(std::move(request), kResponseBodyLimit);
  auto answer = co_await std::move(sending);
  if (!answer) {
    recordCorvaneTransportFailure(answer.error(), path, plan.method);
    co_return std::unexpected(CorvaneClientFailure::transport(plan.resource, answer.error().code));
  }
  if (answer->bodyExceedsLimit) {
    co_return std::unexpected(
        CorvaneClientFailure::responseTooLarge(plan.resource, static_cast<std::int64_t>(kResponseBodyLimit)));
  }
  const long status = answer->statusCode;
  if (status >= 300 && status <= 399) co_return std::unexpected(CorvaneClientFailure::redirected(plan.resource, status));
  if (status >= 200 && status <= 299) co_return std::move(answer->body);
  std::optional<CorvaneAPIErrorEvidence> evidence;
  if (auto envelope = decodeCorvaneErrorEnvelope(answer->body)) evidence = apiErrorEvidenceOf(envelope->code, envelope->message);
  submitCorvaneHTTPRejectedReport(status, answer->body, path, plan.method);
  co_return std::unexpected(CorvaneClientFailure::rejected(plan.resource, status, std::move(evidence)));
}

boost::asio::awaitable<CorvaneClient::Result<CorvaneUserResponse>> MacOSCorvaneAPIClient::fetchUser(
    std::string accessToken, std::string deviceIdentifier) {
  return onStrand([this, accessToken = std::move(accessToken),
                   deviceIdentifier = std::move(deviceIdentifier)]() -> boost::asio::awaitable<Result<CorvaneUserResponse>> {
    Plan userPlan = makePlan(CorvaneResource::user, "v1/user/info", true);
    userPlan.query.emplace_back("device_id", deviceIdentifier);
    userPlan.authorization = accessToken;
    auto body = co_await exchange(userPlan);
    Result<CorvaneUserResponse> result = [&]() -> Result<CorvaneUserResponse> {
      if (!body) return std::unexpected(body.error());
      auto record = unwrapCorvaneEnvelope<CorvaneUserDTO>(userPlan, *body);
      if (!record) return std::unexpected(record.error());
      return userResponseOf(**record);
    }();
    co_return recordedForOperation(std::move(result), "fetchUser");
  });
}

boost::asio::awaitable<CorvaneClient::Result<CorvaneMembership>> MacOSCorvaneAPIClient::fetchMembership(
    std::string accessToken) {
  return onStrand([this, accessToken = std::move(accessToken)]() -> boost::asio::awaitable<Result<CorvaneMembership>> {
    Plan membershipPlan = makePlan(CorvaneResource::membership, "v1/payment/info", true);
    membershipPlan.authorization = accessToken;
    auto body = co_await exchange(membershipPlan);
    Result<CorvaneMembership> result = [&]() -> Result<CorvaneMembership> {
      if (!body) return std::unexpected(body.error());
      auto record = unwrapCorvaneEnvelope<CorvaneMembershipDTO>(membershipPlan, *body);
      if (!record) return std::unexpected(record.error());
      CorvaneMembership membership = std::move((*record)->membership);
      if (auto checked = membership.validated(); !checked) {
        return std::unexpected(CorvaneClientFailure::invalidMembership(checked.error()));
      }
      return membership;
    }();
    co_return recordedForOperation(std::move(result), "fetchMembership");
  });
}

boost::asio::awaitable<CorvaneClient::Result<CorvaneUsage>> MacOSCorvaneAPIClient::fetchUsage(std::string accessToken) {
  return onStrand([this, accessToken = std::move(accessToken)]() -> boost::asio::awaitable<Result<CorvaneUsage>> {
    Plan usagePlan = makePlan(CorvaneResource::usage, "v1/completion/limit/user", true);
    usagePlan.authorization = accessToken;
    auto body = co_await exchange(usagePlan);
    if (!body) co_return std::unexpected(body.error());
    auto record = unwrapCorvaneEnvelope<CorvaneUsageDTO>(usagePlan, *body);
    if (!record) co_return std::unexpected(record.error());
    CorvaneUsage usage = (*record)->usage();
    if (auto checked = usage.validated(); !checked) {
      co_return std::unexpected(CorvaneClientFailure::invalidUsage(checked.error()));
    }
    co_return usage;
  });
}

boost::asio::awaitable<CorvaneClient::Result<CorvaneUserResponse>> MacOSCorvaneAPIClient::refresh(
    std::string refreshToken) {
  return onStrand([this, refreshToken = std::move(refreshToken)]() -> boost::asio::awaitable<Result<CorvaneUserResponse>> {
    Plan refreshPlan = makePlan(CorvaneResource::refresh, "v1/user/token/refresh", false);
    refreshPlan.method = "POST";
    auto body = foundation::writeJson(toJSON(CorvaneRefreshRequestDTO{refreshToken}));
    if (!body) co_return std::unexpected(CorvaneClientFailure::requestEncodingFailed(CorvaneResource::refresh));
    refreshPlan.body = std::move(*body);
    auto answer = co_await exchange(refreshPlan);
    if (!answer) co_return std::unexpected(answer.error());
    auto record = unwrapCorvaneEnvelope<CorvaneUserDTO>(refreshPlan, *answer);
    if (!record) co_return std::unexpected(record.error());
    co_return userResponseOf(**record);
  });
}

boost::asio::awaitable<CorvaneClient::Result<void>> MacOSCorvaneAPIClient::signOut(std::string accessToken) {
  return onStrand([this, accessToken = std::move(accessToken)]() -> boost::asio::awaitable<Result<void>> {
    Plan signOutPlan = makePlan(CorvaneResource::signOut, "v1/user/logout", false);
    signOutPlan.authorization = accessToken;
    auto body = co_await exchange(signOutPlan);
    if (!body) co_return std::unexpected(body.error());
    auto record = unwrapCorvaneEnvelope<std::string>(signOutPlan, *body);
    if (!record) co_return std::unexpected(record.error());
    co_return Result<void>{};
  });
}

}  // namespace wayfern
