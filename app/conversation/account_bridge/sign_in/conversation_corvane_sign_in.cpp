#include "app/conversation/account_bridge/sign_in/conversation_corvane_sign_in.hpp"

#include <charconv>
#include <ctime>

#include <fmt/format.h>

#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/conversation/account_bridge/sign_in/corvane_native_login_locale_choice.hpp"
#include "app/conversation/account_bridge/sign_in/corvane_sign_in_request.hpp"
#include "app/conversation/account_bridge/sign_in/sign_in_failure_diagnosis.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

namespace {

VadedJSONValue outcome(std::string_view value) { return VadedJSONObject{{"outcome", std::string(value)}}; }

std::string utcSecondsText(std::chrono::system_clock::time_point instant) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(instant);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour, parts.tm_min, parts.tm_sec);
}

std::string shortestText(double value) {
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

bool isAbandonedInBrowser(const CorvaneAccountServiceFailure& failure) {
  const auto* authentication = std::get_if<CorvaneAuthenticationFailure>(&failure.payload());
  return failure.kind() == CorvaneAccountServiceFailure::Case::authentication && authentication &&
         authentication->kind() == CorvaneAuthenticationFailure::Case::callbackCancelled;
}

}  // namespace

boost::asio::awaitable<bool> corvaneAuthenticationAccepted(CorvaneAccountAccess accounts) {
  const auto service = accounts.service();
  if (!service) co_return false;
  const auto active = co_await service->requireActiveAccount();
  co_return active.has_value();
}

std::string corvaneSignInFailureEvidence(std::chrono::system_clock::time_point failedAt,
                                         std::chrono::duration<double> duration, const std::string& requestID,
                                         const CorvaneAccountServiceFailure& failure) {
  return "Failure time: " + utcSecondsText(failedAt) + "\nDuration seconds: " + shortestText(duration.count()) +
         "\nBridge request ID: " + requestID + "\n" + signInFailureDiagnosticText(failure).text;
}

ConversationCorvaneSignIn::ConversationCorvaneSignIn(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
  if (!dependencies_.interfaceLanguage || !dependencies_.clock || !dependencies_.wallClock) {
    foundation::contractViolation("the page's sign-in needs the interface language and the clocks");
  }
}

boost::asio::awaitable<void> ConversationCorvaneSignIn::handle(ConversationCommandItem& item,
                                                               ConversationBridgeCommand command) {
  using Failure = ConversationWebItemFailure;
  const auto request = CorvaneSignInRequest::fromParams(command.params);
  if (!request) {
    co_await item.sendFailure(Failure::invalidCorvaneSignInRequest(), command.requestID, command.generation);
    co_return;
  }
  const auto service = dependencies_.accounts.service();
  if (!service) {
    co_await item.sendFailure(Failure::corvaneAccountsUnavailable(*dependencies_.accounts.failure()), command.requestID,
                              command.generation);
    co_return;
  }
  if (std::holds_alternative<CorvaneSignInRequest::Start>(request->value)) {
    co_await start(*service, item, command);
    co_return;
  }
  const auto cancellation =
      co_await service->cancelSignIn(std::get<CorvaneSignInRequest::Cancel>(request->value).attemptID);
  if (const auto* cleanup = std::get_if<CorvaneSignInCancellationResult::CleanupFailed>(&cancellation.value)) {
    co_await item.sendFailure(Failure::corvaneAccount(CorvaneAccountServiceFailure::authentication(cleanup->failure)),
                              command.requestID, command.generation);
    co_return;
  }
  const bool stale = std::holds_alternative<CorvaneSignInCancellationResult::Stale>(cancellation.value);
  // co_await-temporary: trivial
  co_await item.deliverCommandResult(outcome(stale ? "stale" : "cancelled"), command.requestID, command.generation);
}

boost::asio::awaitable<void> ConversationCorvaneSignIn::start(CorvaneAccountService& service,
                                                              ConversationCommandItem& item,
                                                              const ConversationBridgeCommand& command) {
  signInFailureEvidence_.reset();
  const auto startedAt = dependencies_.clock->now();
  const auto reactivateRequestingWindow =
      dependencies_.rememberRequestingWindow ? dependencies_.rememberRequestingWindow() : std::function<void()>();
  const auto locale = corvaneNativeLoginLocale(dependencies_.interfaceLanguage());
  const auto signedIn = co_await service.signIn(locale);
  if (signedIn) {
    if (reactivateRequestingWindow) reactivateRequestingWindow();
    co_await item.deliverCommandResult(outcome("signedIn"), command.requestID, command.generation);
    co_return;
  }
  if (isAbandonedInBrowser(signedIn.error())) {
    co_await item.deliverCommandResult(outcome("cancelled"), command.requestID, command.generation);
    co_return;
  }
  signInFailureEvidence_ = corvaneSignInFailureEvidence(
      dependencies_.wallClock(), std::chrono::duration<double>(dependencies_.clock->now() - startedAt),
      command.requestID, signedIn.error());
  co_await item.sendFailure(ConversationWebItemFailure::corvaneAccount(signedIn.error()), command.requestID,
                            command.generation);
}

}  // namespace wayfern
