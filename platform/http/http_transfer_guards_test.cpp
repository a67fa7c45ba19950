// The choices that guard a client reading what strangers serve: decoded bodies, a refusal by the head,
// an idle time-out and connections to public addresses only, against a loopback server.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include "foundation/testing/eventually.hpp"
#include "platform/http/http_exchange.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "stand_ins/web_documents/web_documents_stand_in.hpp"

namespace platform::http {
namespace {

using namespace std::chrono_literals;

HttpExchangeResult guardedExchange(HttpMulti& multi, const std::string& url, HttpClientProfile profile,
                                   HttpBodyLimit limit = HttpBodyLimit::atMost(1 << 20)) {
  HttpTransferRequest request{.method = "GET", .url = url};
  request.profile = std::move(profile);
  HttpBlockingExchange exchange(multi, std::move(request), std::move(limit));
  return exchange.wait(std::chrono::steady_clock::now() + foundation::testing::kWaitLimit);
}

TEST(HttpTransferGuards, DecodeRefuseTimeOutAndKeepToPublicAddresses) {
  stand_ins::WebDocumentsStandIn web;
  web.serve("/zipped", stand_ins::gzipBombAnswer(5000));
  web.serve("/stalled", stand_ins::stalledBodyAnswer("text/plain", "first"));
  web.serve("/plain", stand_ins::documentAnswer("text/plain", "body", {{"X-Refuse", "yes"}}));
  HttpTransferThread thread;
  HttpClientProfile loopback;
  loopback.connectTo = web.connectTo();

  auto decoding = loopback;
  decoding.decodeContent = true;
  const auto decoded = guardedExchange(thread.multi(), "http://docs.test/zipped", decoding);
  ASSERT_TRUE(decoded.outcome.succeeded()) << decoded.outcome.errorText;
  EXPECT_EQ(decoded.response.body, std::string(5000, '\0'));
  EXPECT_TRUE(web.requests().back().header("Accept-Encoding"));
  const auto raw = guardedExchange(thread.multi(), "http://docs.test/zipped", loopback);
  EXPECT_LT(raw.response.body.size(), 5000u);

  auto limit = HttpBodyLimit::atMost(1 << 20);
  limit.readsBodyOf = [](const HttpResponse& head) {
    for (const auto& [name, value] : head.headers) {
      if (name == "X-Refuse") return false;
    }
    return true;
  };
  const auto refused = guardedExchange(thread.multi(), "http://docs.test/plain", loopback, limit);
  EXPECT_TRUE(refused.response.bodyRefused);
  EXPECT_EQ(refused.response.status, 200);
  EXPECT_EQ(refused.response.body, "");

  auto idle = loopback;
  idle.idleTimeout = 1s;
  const auto stalled = guardedExchange(thread.multi(), "http://docs.test/stalled", idle);
  EXPECT_EQ(stalled.outcome.code, CURLE_OPERATION_TIMEDOUT);

  const auto before = web.requests().size();
  auto publicOnly = loopback;
  publicOnly.publicAddressesOnly = true;
  const auto local = guardedExchange(thread.multi(), "http://docs.test/plain", publicOnly);
  EXPECT_EQ(local.outcome.code, CURLE_COULDNT_CONNECT);
  EXPECT_EQ(web.requests().size(), before);
}

}  // namespace
}  // namespace platform::http
