#include "relay/diagnostics/relay_request_observation.hpp"

#include <gtest/gtest.h>

#include "relay/diagnostics/relay_sse_type_probe.hpp"

namespace relay {
namespace {

HeaderList eventStreamHeaders() {
  HeaderList headers;
  headers.add("Content-Type", "text/event-stream; charset=utf-8");
  return headers;
}

std::optional<RelayRequestDiagnostic> observeStream(const std::string& upstream, const std::string& delivered,
                                                    bool ended, bool cancelled) {
  RelayRequestObservation observation(HeaderList(), {});
  observation.roundTripAnswered("corvane", "https://router/llm/v1/responses", 200, eventStreamHeaders());
  observation.upstreamRead(upstream);
  if (ended) observation.upstreamEnded();
  observation.downstreamWritten(delivered);
  return observation.finish(cancelled);
}

TEST(RelayRequestObservation, OutcomesOfStreamsWithoutATerminalEvent) {
  const std::string created = "data: {\"type\":\"response.created\"}\n\n";
  const std::string completed = "data: {\"type\":\"response.completed\"}\n\n";
  EXPECT_FALSE(observeStream(created + completed, created + completed, true, false).has_value());
  EXPECT_EQ(observeStream(created, created, false, true)->outcome, "cancelled");
  EXPECT_EQ(observeStream(created, created, true, false)->outcome, "terminal_not_observed");
  EXPECT_EQ(observeStream(created, created, false, false)->outcome, "response_not_consumed");
}

TEST(RelayRequestObservation, AFailureTerminalIsKeptOverALaterCompletion) {
  const auto record = observeStream(
      "data: {\"type\":\"response.failed\",\"response\":{\"error\":{\"code\":7,\"message\":\"m\"}}}\n\n"
      "data: {\"type\":\"response.completed\"}\n\n",
      "", true, false);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->terminalEventType, "response.failed");
  EXPECT_EQ(record->upstreamErrorCode, "7");
  EXPECT_EQ(record->outcome, "upstream_error_event");
  const auto nested = observeStream("data: {\"type\":\"error\",\"code\":429}\n\n", "", true, false);
  EXPECT_EQ(nested->upstreamErrorCode, "429");
}

TEST(RelayRequestObservation, ErrorBodiesIdentifiersAndRedaction) {
  HeaderList inbound;
  inbound.add("X-Request-ID", std::string(129, 'a'));
  inbound.add("Session-ID", "thread one");
  RelayRequestObservation observation(inbound, {"Bearer abc.def.ghi"});
  HeaderList json;
  json.add("Content-Type", "application/json");
  observation.roundTripAnswered("vodidud", "https://backend/x", 400, json);
  observation.upstreamRead(R"({"error":"bad token abc.def.ghi"})");
  observation.upstreamEnded();
  const auto record = observation.finish(false);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->outcome, "http_error");
  EXPECT_EQ(record->upstreamErrorMessage, "bad token [redacted]");
  EXPECT_EQ(record->clientRequestId, "");
  EXPECT_EQ(record->threadId, "");
}

TEST(RelaySSETypeProbe, FindsTypesOfLargeAndMultiLineEvents) {
  RelaySSETypeProbe probe;
  std::vector<std::string> types;
  const std::string stream = "event: x\r\ndata: {\"a\":\"" + std::string(70000, 'y') + "\",\r\ndata: \"type\":\"error\"}\r\n\r\n" +
                             "data: {\"type\":\"a\",\"type\":\"b\"}\n\n";
  for (const char byte : stream) {
    if (auto type = probe.feed(byte)) types.push_back(*type);
  }
  EXPECT_EQ(types, (std::vector<std::string>{"error", ""}));
}

}  // namespace
}  // namespace relay
