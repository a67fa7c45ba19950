// How transfers that really ran end in the layer's own terms, over loopback servers, and the outcomes
// callers make for transfers they end themselves.
#include "platform/http/http_transfer_outcome.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/testing/eventually.hpp"
#include "platform/http/http_exchange.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "platform/http/url_loading_error.hpp"
#include "stand_ins/loopback_https/loopback_https_server.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace platform::http {
namespace {

using namespace std::chrono_literals;
using stand_ins::LoopbackHttpsServer;
using stand_ins::StandInRequest;
using stand_ins::StandInResponse;

std::string url(const LoopbackHttpsServer& server, std::string_view scheme) {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(server.port()) + "/";
}

TEST(HttpTransferOutcome, RealTransfersEndInTheirOwnCase) {
  LoopbackHttpsServer plain(std::nullopt, [](const StandInRequest& request) {
    if (request.target == "/stall") return StandInResponse{.stall = true};
    if (request.target == "/drop") return StandInResponse{.dropConnection = true};
    return StandInResponse{.body = "ok"};
  });
  LoopbackHttpsServer secure(stand_ins::testServerIdentity(), [](const StandInRequest&) { return StandInResponse{.body = "ok"}; });
  std::uint16_t closed = 0;
  {
    LoopbackHttpsServer gone(std::nullopt, [](const StandInRequest&) { return StandInResponse{}; });
    closed = gone.port();
  }
  const struct {
    std::string name;
    HttpTransferRequest request;
    HttpTransferFailure failure;
    HttpAnswerVersion version;
    std::int64_t urlLoadingCode;  // what the application's clients report of it
  } cases[] = {
      {"answered", {.url = url(plain, "http")}, HttpTransferFailure::none, HttpAnswerVersion::http1_1,
       wayfern::URLLoadingError::unknown},
      {"refused", {.url = "http://127.0.0.1:" + std::to_string(closed) + "/"}, HttpTransferFailure::connectFailed,
       HttpAnswerVersion::none, wayfern::URLLoadingError::cannotConnectToHost},
      {"dropped", {.url = url(plain, "http") + "drop"}, HttpTransferFailure::nothingReceived, HttpAnswerVersion::none,
       wayfern::URLLoadingError::networkConnectionLost},
      {"untrusted", {.url = url(secure, "https")}, HttpTransferFailure::peerCertificateRejected, HttpAnswerVersion::none,
       wayfern::URLLoadingError::serverCertificateUntrusted},
      {"no such scheme", {.url = url(plain, "http"), .profile = {.protocols = "https"}}, HttpTransferFailure::unsupportedScheme,
       HttpAnswerVersion::none, wayfern::URLLoadingError::unsupportedURL},
      {"stalled", {.url = url(plain, "http") + "stall", .profile = {.totalTimeout = 200ms}}, HttpTransferFailure::timedOut,
       HttpAnswerVersion::none, wayfern::URLLoadingError::timedOut},
  };
  HttpTransferThread thread;
  for (const auto& [name, request, failure, version, urlLoadingCode] : cases) {
    HttpBlockingExchange exchange(thread.multi(), request, HttpBodyLimit::atMost(1024));
    const auto outcome = exchange.wait(std::chrono::steady_clock::now() + foundation::testing::kWaitLimit).outcome;
    EXPECT_EQ(outcome.failure(), failure) << name << ": " << outcome.errorText;
    EXPECT_EQ(outcome.succeeded(), failure == HttpTransferFailure::none) << name;
    EXPECT_EQ(outcome.answerVersion(), version) << name;
    EXPECT_EQ(outcome.proxyFailure(), HttpProxyFailure::none) << name;
    const auto reported = wayfern::URLLoadingError::fromTransferOutcome(outcome);
    EXPECT_EQ(reported.code, urlLoadingCode) << name;
    EXPECT_EQ(reported.description, outcome.codeText()) << name;
  }
}

TEST(HttpTransferOutcome, AnOutcomeMadeForAFailureKeepsItsCaseAndTheLibrarysWords) {
  for (const auto failure :
       {HttpTransferFailure::none, HttpTransferFailure::cancelled, HttpTransferFailure::timedOut,
        HttpTransferFailure::unsupportedScheme, HttpTransferFailure::malformedURL, HttpTransferFailure::hostNotFound,
        HttpTransferFailure::proxyNotFound, HttpTransferFailure::connectFailed, HttpTransferFailure::sendFailed,
        HttpTransferFailure::receiveFailed, HttpTransferFailure::nothingReceived, HttpTransferFailure::bodyCutShort,
        HttpTransferFailure::http2Failed, HttpTransferFailure::http2StreamFailed, HttpTransferFailure::malformedAnswer,
        HttpTransferFailure::undecodableBody, HttpTransferFailure::tlsHandshakeFailed,
        HttpTransferFailure::peerCertificateRejected, HttpTransferFailure::certificateAuthorityUnreadable,
        HttpTransferFailure::clientCertificateFailed, HttpTransferFailure::tlsCipherUnavailable,
        HttpTransferFailure::certificateIssuerRejected, HttpTransferFailure::proxyHandshakeFailed,
        HttpTransferFailure::tooManyRedirects, HttpTransferFailure::other}) {
    const auto outcome = HttpTransferOutcome::endedAs(failure);
    EXPECT_EQ(outcome.failure(), failure) << outcome.code;
    EXPECT_EQ(outcome.succeeded(), failure == HttpTransferFailure::none) << outcome.code;
    EXPECT_EQ(outcome.errorText.empty(), failure == HttpTransferFailure::none) << outcome.code;
    EXPECT_EQ(outcome.errorText, failure == HttpTransferFailure::none ? "" : outcome.codeText()) << outcome.code;
  }
  const std::vector<std::pair<HttpTransferFailure, std::string>> words = {
      {HttpTransferFailure::timedOut, "Timeout was reached"},
      {HttpTransferFailure::connectFailed, "Couldn't connect to server"},
  };
  for (const auto& [failure, text] : words) {
    EXPECT_EQ(HttpTransferOutcome::endedAs(failure).codeText(), text);
    EXPECT_EQ(httpTransferCodeText(HttpTransferOutcome::endedAs(failure).code), text);
  }
}

}  // namespace
}  // namespace platform::http
