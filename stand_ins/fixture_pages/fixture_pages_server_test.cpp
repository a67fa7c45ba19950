#include "stand_ins/fixture_pages/fixture_pages_server.hpp"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"

namespace stand_ins {
namespace {

namespace http = boost::beast::http;

struct Answer {
  int status = 0;
  std::string body;
  std::optional<std::string> location;
  std::optional<std::string> contentType;
  std::optional<std::string> disposition;
};

std::optional<std::string> field(const http::response<http::string_body>& response, std::string_view name) {
  const auto found = response.find(name);
  if (found == response.end()) return std::nullopt;
  return std::string(found->value());
}

// One request over a fresh connection, the Host header naming `site` as a browser would.
Answer fetch(const FixturePagesServer& server, std::string_view site, const std::string& target,
             http::verb method = http::verb::get, std::string body = {}, std::string_view contentType = {}) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), server.port()});
  http::request<http::string_body> request(method, target, 11);
  request.set(http::field::host, std::string(site) + ":" + std::to_string(server.port()));
  if (!contentType.empty()) request.set(http::field::content_type, contentType);
  request.body() = std::move(body);
  request.prepare_payload();
  http::write(socket, request);
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(socket, buffer, response);
  return {static_cast<int>(response.result_int()), response.body(), field(response, "Location"),
          field(response, "Content-Type"), field(response, "Content-Disposition")};
}

std::string pagesFolder() { return foundation::testing::buildPath("STAND_IN_FIXTURE_PAGES"); }

TEST(FixturePagesServerTest, PagesOfEitherSiteNameTheOtherSiteOnTheServersPortAndTheLogKeepsWhoAsked) {
  std::vector<std::string> heard;
  std::mutex heardLock;
  FixturePagesServer server(pagesFolder(), 0, [&](const StandInRequest& request) {
    const std::lock_guard lock(heardLock);
    heard.push_back(request.target);
  });
  const auto frames = fetch(server, kFixtureSiteA, "/pages/frames.html");
  EXPECT_EQ(frames.status, 200);
  EXPECT_EQ(frames.contentType, "text/html; charset=utf-8");
  EXPECT_NE(frames.body.find("src=\"http://site-b.test:" + std::to_string(server.port()) + "/pages/child.html\""),
            std::string::npos)
      << frames.body;
  EXPECT_EQ(frames.body.find("{{port}}"), std::string::npos);
  EXPECT_EQ(fetch(server, kFixtureSiteB, "/pages/child.html").status, 200);
  EXPECT_EQ(server.url(kFixtureSiteB, "/pages/child.html"),
            "http://site-b.test:" + std::to_string(server.port()) + "/pages/child.html");
  EXPECT_EQ(FixturePagesServer::hostResolverRules(), "MAP site-a.test 127.0.0.1, MAP site-b.test 127.0.0.1");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("Host"), "site-a.test:" + std::to_string(server.port()));
  EXPECT_EQ(requests[1].header("Host"), "site-b.test:" + std::to_string(server.port()));
  EXPECT_EQ(heard, (std::vector<std::string>{"/pages/frames.html", "/pages/child.html"}));
  const auto line = foundation::readJson(fixtureRequestLine(requests[1]));
  ASSERT_TRUE(line);
  EXPECT_EQ(*line->findString("host"), "site-b.test:" + std::to_string(server.port()));
  EXPECT_EQ(*line->findString("target"), "/pages/child.html");
  EXPECT_EQ(*line->findString("method"), "GET");
}

// A browser of an earlier test may ask for a page while the server is still made or already going: the
// answer needs no server object. Here the page is answered right as the server is taken down.
TEST(FixturePagesServerTest, APageAskedForAsTheServerGoesIsAnsweredFromItsRequestAlone) {
  std::promise<void> asked;
  std::promise<void> going;
  const std::shared_future<void> goingSignal = going.get_future().share();
  auto server = std::make_unique<FixturePagesServer>(pagesFolder(), 0, [&](const StandInRequest&) {
    asked.set_value();
    goingSignal.wait_for(foundation::testing::kWaitLimit);
  });
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), server->port()});
  http::request<http::string_body> request(http::verb::get, "/pages/frames.html", 11);
  request.set(http::field::host, std::string(kFixtureSiteA) + ":" + std::to_string(server->port()));
  http::write(socket, request);
  ASSERT_EQ(asked.get_future().wait_for(foundation::testing::kWaitLimit), std::future_status::ready);
  going.set_value();
  server.reset();
}

TEST(FixturePagesServerTest, RoutesAnswerAsTheirTableSaysAndNothingLeavesThePagesFolder) {
  const FixturePagesServer server(pagesFolder());
  struct Case {
    std::string target;
    int status;
    std::optional<std::string> contentType;
    std::optional<std::string> disposition;
    std::optional<std::string> location;
  };
  const std::vector<Case> cases{
      {"/download/attachment/report.txt", 200, "application/octet-stream", "attachment; filename=\"report.txt\"", {}},
      {"/download/plain/archive.zip", 200, "application/zip", std::nullopt, {}},
      {"/download/inline-attachment/page.html", 200, "text/html", "Attachment; filename=page.html", {}},
      {"/download/attachment/..", 404, "text/plain", std::nullopt, {}},
      {"/redirect/302/3?to=/pages/done.html", 302, "text/plain", std::nullopt, "2?to=%2Fpages%2Fdone.html"},
      {"/redirect/308/1?to=/pages/done.html", 308, "text/plain", std::nullopt, "/pages/done.html"},
      {"/redirect/303/1?to=/pages/done.html", 303, "text/plain", std::nullopt, "/pages/done.html"},
      {"/redirect/cycle", 302, "text/plain", std::nullopt, "/redirect/cycle"},
      // Never a redirect off this server, nor a status that is no redirect.
      {"/redirect/302/1?to=//elsewhere.test/x", 404, "text/plain", std::nullopt, std::nullopt},
      {"/redirect/302/1?to=http://elsewhere.test/", 404, "text/plain", std::nullopt, std::nullopt},
      {"/redirect/200/1?to=/pages/done.html", 404, "text/plain", std::nullopt, std::nullopt},
      {"/redirect/302/0?to=/pages/done.html", 404, "text/plain", std::nullopt, std::nullopt},
      {"/pages/../CMakeLists.txt", 404, "text/plain", std::nullopt, std::nullopt},
      {"/pages/..%2FCMakeLists.txt", 404, "text/plain", std::nullopt, std::nullopt},
      {"/pages/.hidden", 404, "text/plain", std::nullopt, std::nullopt},
      {"/pages/missing.html", 404, "text/plain", std::nullopt, std::nullopt},
      {"/slow/999999/done.html", 404, "text/plain", std::nullopt, std::nullopt},
      {"/nowhere", 404, "text/plain", std::nullopt, std::nullopt},
  };
  for (const auto& expected : cases) {
    const auto answer = fetch(server, kFixtureSiteA, expected.target);
    EXPECT_EQ(answer.status, expected.status) << expected.target;
    EXPECT_EQ(answer.contentType, expected.contentType) << expected.target;
    EXPECT_EQ(answer.disposition, expected.disposition) << expected.target;
    EXPECT_EQ(answer.location, expected.location) << expected.target;
  }
}

TEST(FixturePagesServerTest, ARedirectChainEndsOnItsPageAfterItsHopsAndSlowAndUploadAnswersTakeTheirTime) {
  const FixturePagesServer server(pagesFolder());
  std::string target = "/redirect/307/4?to=/pages/done.html";
  int hops = 0;
  auto answer = fetch(server, kFixtureSiteA, target);
  while (answer.status == 307 && hops < 10) {
    ++hops;
    // Relative to the hop's own path, as a browser resolves it.
    target = answer.location->starts_with('/') ? *answer.location : "/redirect/307/" + *answer.location;
    answer = fetch(server, kFixtureSiteA, target);
  }
  EXPECT_EQ(hops, 4);
  EXPECT_EQ(target, "/pages/done.html");
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.body.find("<title>Done</title>"), std::string::npos);

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch(server, kFixtureSiteB, "/slow/300/done.html").status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));

  const auto uploaded = fetch(server, kFixtureSiteA, "/upload", http::verb::post, std::string(1000, 'x'));
  EXPECT_EQ(uploaded.body, "received 1000 bytes\n");
  EXPECT_EQ(server.requests().back().method, "POST");
}

TEST(FixturePagesServerTest, TheShopKeepsEachOrdersFieldsExactlyThanksAndServesTheReceiptByteForByte) {
  const FixturePagesServer server(pagesFolder());
  const auto shop = fetch(server, kFixtureSiteA, "/shop.html");
  EXPECT_EQ(shop.status, 200);
  for (const auto* part : {"action=\"/order\"", "method=\"post\"", "name=\"name\"", "name=\"email\"", ">Name</label>",
                           ">E-mail</label>", ">Place order</button>"}) {
    EXPECT_NE(shop.body.find(part), std::string::npos) << part;
  }

  // Not orders: the wrong method, or a body the shop's form never sends. Neither is kept.
  EXPECT_EQ(fetch(server, kFixtureSiteA, "/order").status, 405);
  EXPECT_EQ(fetch(server, kFixtureSiteA, "/order", http::verb::post, R"({"name":"x"})", "application/json").status,
            415);
  EXPECT_TRUE(server.orders().empty());

  // As a browser encodes the form: spaces as "+", the rest percent-encoded; a value may be empty.
  const auto placed =
      fetch(server, kFixtureSiteA, "/order", http::verb::post,
            "name=Zo%C3%AB+O%27Neil+%26+Co&email=zoe%2Btag%40example.test&note=", "application/x-www-form-urlencoded");
  EXPECT_EQ(placed.status, 303);
  EXPECT_EQ(placed.location, "/thanks");
  const FixtureShopOrder expected{{"name", "Zoë O'Neil & Co"}, {"email", "zoe+tag@example.test"}, {"note", ""}};
  EXPECT_EQ(server.orders(), std::vector<FixtureShopOrder>{expected});
  EXPECT_EQ(fetch(server, kFixtureSiteA, "/orders").body,
            R"([[["name","Zoë O'Neil & Co"],["email","zoe+tag@example.test"],["note",""]]])");

  const auto thanks = fetch(server, kFixtureSiteA, "/thanks");
  EXPECT_EQ(thanks.status, 200);
  EXPECT_NE(thanks.body.find("<a id=\"receipt\" href=\"/receipt\">Download the receipt</a>"), std::string::npos)
      << thanks.body;
  const auto receipt = fetch(server, kFixtureSiteA, "/receipt");
  EXPECT_EQ(receipt.status, 200);
  EXPECT_EQ(receipt.disposition, "attachment; filename=\"receipt.txt\"");
  EXPECT_EQ(receipt.body, kFixtureShopReceipt);
  EXPECT_EQ(receipt.body.size(), 74u);  // the NUL byte did not cut it short
}

}  // namespace
}  // namespace stand_ins
