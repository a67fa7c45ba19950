// What a client's connection-control headers (Connection, Expect) do to a request through the relay
// program, against stand-in upstreams that record what they received.
#include <gtest/gtest.h>
#include <poll.h>

#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include "relay/tests/relay_fixture.hpp"

namespace relay::testing {
namespace {

using namespace std::chrono_literals;

struct ConnectionHeaderCase {
  std::string name;
  std::string service;
  std::string connection;
  std::vector<std::pair<std::string, std::string>> extraHeaders;
  std::vector<std::pair<std::string, std::string>> expectedUpstream;  // name and value the upstream must see
  std::vector<std::string> absentUpstream;
};

TEST_F(RelayFixture, AClientsConnectionHeaderStripsOnlyWhatTheClientSent) {
  connectVodiDUD();
  const std::vector<ConnectionHeaderCase> cases = {
      {"maker credential headers named",
       "corvane",
       "X-JWT-TOKEN, X-Service-Name",
       {},
       {{"X-JWT-TOKEN", "Bearer " + kMakerToken}, {"X-Service-Name", "corvane-talvo"}},
       {}},
      {"maker metering headers named",
       "corvane",
       "X-Client-Name,X-Session-ID , X-Turn-ID",
       {{"Session-ID", "thread-1"}, {"X-Vaded-Turn-Metadata", R"({"turn_id":"turn-7"})"}},
       {{"X-Client-Name", "corvane_talvo_mac"}, {"X-Session-ID", "thread-1"}, {"X-Turn-ID", "turn-7"}},
       {}},
      {"maker client hop-by-hop header",
       "corvane",
       "keep-alive, X-Hop",
       {{"X-Hop", "for the relay"}, {"X-Kept", "end to end"}},
       {{"X-JWT-TOKEN", "Bearer " + kMakerToken}, {"X-Kept", "end to end"}},
       {"X-Hop", "Connection"}},
      {"vodidud credential headers named",
       "vodidud",
       "Authorization, VodiDUD-Account-Id",
       {},
       {{"Authorization", "Bearer " + kVodiDUDToken}, {"VodiDUD-Account-Id", "acc-1"}},
       {}},
      {"vodidud client hop-by-hop header",
       "vodidud",
       "X-Hop",
       {{"X-Hop", "for the relay"}, {"X-Kept", "end to end"}},
       {{"Authorization", "Bearer " + kVodiDUDToken}, {"X-Kept", "end to end"}},
       {"X-Hop", "Connection"}},
  };
  for (const auto& testCase : cases) {
    auto headers = relayRequestHeaders(kMakerToken, testCase.service);
    headers.emplace_back("Connection", testCase.connection);
    headers.insert(headers.end(), testCase.extraHeaders.begin(), testCase.extraHeaders.end());
    const auto before = testCase.service == "vodidud" ? vodiDUD.requests().size() : maker.requests().size();
    const HttpTestAnswer answer = postHttpTestRequest(port, headers, kModelBody);
    ASSERT_EQ(answer.status, 200) << testCase.name << ": " << answer.body << answer.failure;
    const auto requests = testCase.service == "vodidud" ? vodiDUD.requests() : maker.requests();
    ASSERT_EQ(requests.size(), before + 1) << testCase.name;
    const auto& received = requests.back();
    for (const auto& [name, value] : testCase.expectedUpstream) {
      EXPECT_EQ(received.header(name), value) << testCase.name << ": " << name;
    }
    for (const auto& name : testCase.absentUpstream) {
      EXPECT_FALSE(received.header(name).has_value()) << testCase.name << ": " << name;
    }
  }
}

struct ExpectContinueCase {
  std::string name;
  std::string token;
  std::string service;
  std::optional<std::uint64_t> declaredLength;
  bool invited;  // an interim 100 answer comes before the final one
  std::string finalStatusLine;
  std::string refusalBody;  // the final answer's body for a refusal
};

// A request with "Expect: 100-continue" whose body goes only after an interim answer, as curl sends it
// for a large body. Gives the first head the relay wrote and then, with the body sent after an interim
// answer, everything else up to the end of the connection.
std::pair<std::string, std::string> exchangeExpectingContinue(std::uint16_t port, const ExpectContinueCase& testCase,
                                                              const std::string& body) {
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  std::string request = "POST /llm/v1/responses HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                        "Authorization: Bearer " + testCase.token + "\r\nX-Corvane-Talvo-Model-Service: " +
                        testCase.service + "\r\nConnection: close\r\nExpect: 100-continue\r\nContent-Length: " +
                        std::to_string(testCase.declaredLength.value_or(body.size())) + "\r\n\r\n";
  asio::write(socket, asio::buffer(request));
  // A relay that never invites the body would hold the test until its own read time-out.
  pollfd answered{socket.native_handle(), POLLIN, 0};
  if (::poll(&answered, 1, 3000) != 1) return {"nothing within 3 s", ""};
  std::string received;
  boost::system::error_code error;
  const auto headEnd = asio::read_until(socket, asio::dynamic_buffer(received), "\r\n\r\n", error);
  if (error) return {"no answer: " + error.message(), ""};
  std::string first = received.substr(0, headEnd);
  received.erase(0, headEnd);
  if (first.starts_with("HTTP/1.1 100 ")) asio::write(socket, asio::buffer(body), error);
  asio::read(socket, asio::dynamic_buffer(received), error);
  return {first, received};
}

TEST_F(RelayFixture, AnAdmittedRequestExpectingContinueIsInvitedAndARefusedOneGetsItsAnswer) {
  const std::vector<ExpectContinueCase> cases = {
      {"admitted", kMakerToken, "corvane", std::nullopt, true, "HTTP/1.1 200 OK", ""},
      {"unknown credential", "a.b.c", "corvane", std::nullopt, false, "HTTP/1.1 401 Unauthorized",
       "{\"error\":\"accountIdentityRejected\"}\n"},
      {"vodidud not connected", kMakerToken, "vodidud", std::nullopt, false, "HTTP/1.1 503 Service Unavailable",
       "{\"error\":\"vodiDUDNotConnected\"}\n"},
      {"too large", kMakerToken, "corvane", 134217729, false, "HTTP/1.1 413 Payload Too Large",
       "{\"error\":\"request body too large\"}\n"},
  };
  for (const auto& testCase : cases) {
    const auto before = maker.requests().size();
    const auto [first, rest] = exchangeExpectingContinue(port, testCase, kModelBody);
    const bool invited = first.starts_with("HTTP/1.1 100 ");
    EXPECT_EQ(invited, testCase.invited) << testCase.name << ": " << first;
    if (invited) {
      EXPECT_EQ(first, "HTTP/1.1 100 Continue\r\n\r\n") << testCase.name;
    }
    const std::string finalAnswer = invited ? rest : first + rest;
    EXPECT_EQ(finalAnswer.substr(0, finalAnswer.find("\r\n")), testCase.finalStatusLine) << testCase.name << ": " << finalAnswer;
    EXPECT_EQ(finalAnswer.find("100 Continue"), std::string::npos) << testCase.name;
    if (!testCase.invited) {
      EXPECT_TRUE(finalAnswer.ends_with("\r\n\r\n" + testCase.refusalBody)) << testCase.name << ": " << finalAnswer;
      EXPECT_EQ(maker.requests().size(), before) << testCase.name;
      continue;
    }
    ASSERT_EQ(maker.requests().size(), before + 1) << testCase.name;
    EXPECT_EQ(maker.requests().back().body, kModelBody);
    EXPECT_FALSE(maker.requests().back().header("Expect").has_value());
  }
}

}  // namespace
}  // namespace relay::testing
