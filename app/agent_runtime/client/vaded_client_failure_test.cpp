#include "app/agent_runtime/client/vaded_client_failure.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

using ClientFailure = VadedClientFailure;
using Reason = VadedClientDisconnectReason;

struct ClientFailureTextCase {
  ClientFailure failure;
  std::string qualified;
};

TEST(VadedClientFailure, QualifiedTextForms) {
  const ClientFailureTextCase cases[] = {
      {ClientFailure::relayControlFailed("rotationAbortUnknown", false),
       R"(Wayfern.VadedClientFailure.relayControlFailed(code: "rotationAbortUnknown", accountRequestMayHaveExecuted: false))"},
      {ClientFailure::relayControlFailed("say \"no\"", true),
       R"(Wayfern.VadedClientFailure.relayControlFailed(code: "say \"no\"", accountRequestMayHaveExecuted: true))"},
      {ClientFailure::pendingRequestCapacityExceeded(4096),
       "Wayfern.VadedClientFailure.pendingRequestCapacityExceeded(limit: 4096)"},
      {ClientFailure::requestCancelled(VadedRequestID::integer(7), true),
       "Wayfern.VadedClientFailure.requestCancelled(id: Wayfern.VadedRequestID.integer(7), requestMayHaveExecuted: true)"},
      {ClientFailure::requestCancelled(VadedRequestID::string("abc"), false),
       R"(Wayfern.VadedClientFailure.requestCancelled(id: Wayfern.VadedRequestID.string("abc"), requestMayHaveExecuted: false))"},
      {ClientFailure::standardInputWriteFailed(32), "Wayfern.VadedClientFailure.standardInputWriteFailed(code: 32)"},
      {ClientFailure::serverError(VadedRequestID::integer(3), -32600, "bad request", std::nullopt),
       R"(Wayfern.VadedClientFailure.serverError(id: Wayfern.VadedRequestID.integer(3), code: -32600, message: "bad request", data: nil))"},
      {ClientFailure::serverError(VadedRequestID::integer(3), 1, "", VadedJSONValue(VadedJSONObject{{"path", "a/b"}})),
       R"(Wayfern.VadedClientFailure.serverError(id: Wayfern.VadedRequestID.integer(3), code: 1, message: "", data: {"path":"a/b"}))"},
      {ClientFailure::serverError(VadedRequestID::integer(3), 1, "m", VadedJSONValue(nullptr)),
       R"(Wayfern.VadedClientFailure.serverError(id: Wayfern.VadedRequestID.integer(3), code: 1, message: "m", data: null))"},
      {ClientFailure::responseDecodingFailed("thread/start", VadedProtocolFailure::resultDecodingFailed()),
       R"(Wayfern.VadedClientFailure.responseDecodingFailed(method: "thread/start", failure: Wayfern.VadedProtocolFailure.resultDecodingFailed))"},
      {ClientFailure::disconnected(Reason::processExited(9)),
       "Wayfern.VadedClientFailure.disconnected(Wayfern.VadedClientDisconnectReason.processExited(status: 9))"},
      {ClientFailure::disconnected(Reason::standardInputWriteFailed(32)),
       "Wayfern.VadedClientFailure.disconnected(Wayfern.VadedClientDisconnectReason.standardInputWriteFailed(code: 32))"},
      {ClientFailure::disconnected(Reason::standardOutputReadFailed(5)),
       "Wayfern.VadedClientFailure.disconnected(Wayfern.VadedClientDisconnectReason.standardOutputReadFailed(code: 5))"},
      {ClientFailure::disconnected(Reason::protocolFailure(VadedProtocolFailure::emptyLine())),
       "Wayfern.VadedClientFailure.disconnected(Wayfern.VadedClientDisconnectReason.protocolFailure("
       "Wayfern.VadedProtocolFailure.emptyLine))"},
      {ClientFailure::disconnected(Reason::standardOutputClosed()),
       "Wayfern.VadedClientFailure.disconnected(Wayfern.VadedClientDisconnectReason.standardOutputClosed)"},
      {ClientFailure::disconnected(Reason::shutdown()),
       "Wayfern.VadedClientFailure.disconnected(Wayfern.VadedClientDisconnectReason.shutdown)"},
      {ClientFailure::protocolFailure(VadedProtocolFailure::lineByteLimitExceeded(65536, 65537)),
       "Wayfern.VadedClientFailure.protocolFailure("
       "Wayfern.VadedProtocolFailure.lineByteLimitExceeded(limit: 65536, actual: 65537))"},
      {ClientFailure::protocolFailure(VadedProtocolFailure::unexpectedResponseID(VadedRequestID::string("x"))),
       R"(Wayfern.VadedClientFailure.protocolFailure(Wayfern.VadedProtocolFailure.unexpectedResponseID(Wayfern.VadedRequestID.string("x"))))"},
      {ClientFailure::notConnected(), "Wayfern.VadedClientFailure.notConnected"},
      {ClientFailure::requestIdentifierExhausted(), "Wayfern.VadedClientFailure.requestIdentifierExhausted"},
      {ClientFailure::eventConsumerAlreadyWaiting(), "Wayfern.VadedClientFailure.eventConsumerAlreadyWaiting"},
      {ClientFailure::eventReceiveCancelled(), "Wayfern.VadedClientFailure.eventReceiveCancelled"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.failure.qualifiedText(), c.qualified);
    // The plain form is the qualified one without the type name, and starts with the stable code.
    EXPECT_EQ("Wayfern.VadedClientFailure." + c.failure.plainText(), c.qualified);
    EXPECT_EQ(c.failure.plainText().substr(0, c.failure.code().size()), c.failure.code());
  }
}

TEST(VadedClientDisconnectReason, PlainTextForms) {
  const std::vector<std::pair<Reason, std::string>> cases = {
      {Reason::standardInputWriteFailed(5), "standardInputWriteFailed(code: 5)"},
      {Reason::standardOutputReadFailed(-1), "standardOutputReadFailed(code: -1)"},
      {Reason::protocolFailure(VadedProtocolFailure::invalidJSON()),
       "protocolFailure(Wayfern.VadedProtocolFailure.invalidJSON)"},
      {Reason::processExited(0), "processExited(status: 0)"},
      {Reason::standardOutputClosed(), "standardOutputClosed"},
      {Reason::shutdown(), "shutdown"},
  };
  for (const auto& [reason, plain] : cases) {
    EXPECT_EQ(reason.plainText(), plain);
    EXPECT_EQ(reason.qualifiedText(), "Wayfern.VadedClientDisconnectReason." + plain);
  }
}

TEST(VadedClientFailure, EqualityIsStructural) {
  EXPECT_NE(ClientFailure::requestCancelled(VadedRequestID::integer(4), false),
            ClientFailure::requestCancelled(VadedRequestID::integer(4), true));
  EXPECT_NE(ClientFailure::requestCancelled(VadedRequestID::integer(1), false),
            ClientFailure::requestCancelled(VadedRequestID::string("1"), false));
  EXPECT_EQ(ClientFailure::disconnected(Reason::shutdown()), ClientFailure::disconnected(Reason::shutdown()));
  EXPECT_NE(ClientFailure::disconnected(Reason::shutdown()), ClientFailure::disconnected(Reason::standardOutputClosed()));
  EXPECT_NE(ClientFailure::disconnected(Reason::processExited(9)), ClientFailure::disconnected(Reason::processExited(15)));
  // Same payload shape, different case.
  EXPECT_NE(ClientFailure::disconnected(Reason::standardInputWriteFailed(5)),
            ClientFailure::disconnected(Reason::standardOutputReadFailed(5)));
  EXPECT_NE(ClientFailure::protocolFailure(VadedProtocolFailure::emptyLine()),
            ClientFailure::disconnected(Reason::protocolFailure(VadedProtocolFailure::emptyLine())));
  EXPECT_NE(ClientFailure::serverError(VadedRequestID::integer(2), 1, "m", std::nullopt),
            ClientFailure::serverError(VadedRequestID::integer(2), 1, "m", VadedJSONValue(nullptr)));
  EXPECT_NE(ClientFailure::serverError(VadedRequestID::integer(2), 1, "m", VadedJSONValue(1)),
            ClientFailure::serverError(VadedRequestID::integer(2), 1, "m", VadedJSONValue(1.0)));
  EXPECT_EQ(ClientFailure::relayControlFailed("c", true), ClientFailure::relayControlFailed("c", true));
  EXPECT_NE(ClientFailure::relayControlFailed("c", true), ClientFailure::relayControlFailed("c", false));
}

TEST(VadedClientFailure, RequestExecutionFollowsTheTable) {
  using Execution = VadedRequestExecution;
  const std::vector<std::pair<ClientFailure, Execution>> cases = {
      {ClientFailure::relayControlFailed("x", true), Execution::mayHaveExecuted},
      {ClientFailure::relayControlFailed("rotationAbortUnknown", false), Execution::notExecuted},
      {ClientFailure::pendingRequestCapacityExceeded(4096), Execution::notExecuted},
      {ClientFailure::requestCancelled(VadedRequestID::integer(9), true), Execution::mayHaveExecuted},
      {ClientFailure::requestCancelled(VadedRequestID::integer(9), false), Execution::notExecuted},
      {ClientFailure::standardInputWriteFailed(5), Execution::mayHaveExecuted},
      {ClientFailure::serverError(VadedRequestID::integer(9), -1, "m", std::nullopt), Execution::answered},
      {ClientFailure::responseDecodingFailed("m", VadedProtocolFailure::resultDecodingFailed()), Execution::mayHaveExecuted},
      {ClientFailure::disconnected(Reason::standardInputWriteFailed(32)), Execution::mayHaveExecuted},
      {ClientFailure::disconnected(Reason::standardOutputReadFailed(5)), Execution::mayHaveExecuted},
      {ClientFailure::disconnected(Reason::protocolFailure(VadedProtocolFailure::emptyLine())), Execution::mayHaveExecuted},
      {ClientFailure::disconnected(Reason::processExited(9)), Execution::mayHaveExecuted},
      {ClientFailure::disconnected(Reason::standardOutputClosed()), Execution::mayHaveExecuted},
      {ClientFailure::disconnected(Reason::shutdown()), Execution::mayHaveExecuted},
      {ClientFailure::protocolFailure(VadedProtocolFailure::invalidMethod()), Execution::notExecuted},
      {ClientFailure::notConnected(), Execution::notExecuted},
      {ClientFailure::requestIdentifierExhausted(), Execution::notExecuted},
      {ClientFailure::eventConsumerAlreadyWaiting(), Execution::notExecuted},
      {ClientFailure::eventReceiveCancelled(), Execution::notExecuted},
  };
  for (const auto& [failure, execution] : cases) {
    EXPECT_EQ(classifyRequestExecution(failure), execution) << failure.plainText();
  }
}

TEST(VadedClientFailure, OnlyCancellationAndShutdownEndTheEventStreamQuietly) {
  EXPECT_TRUE(isQuietEventStreamEnd(ClientFailure::eventReceiveCancelled()));
  EXPECT_TRUE(isQuietEventStreamEnd(ClientFailure::disconnected(Reason::shutdown())));
  const ClientFailure reported[] = {
      ClientFailure::disconnected(Reason::standardOutputClosed()),
      ClientFailure::disconnected(Reason::processExited(0)),
      ClientFailure::eventConsumerAlreadyWaiting(),
      ClientFailure::notConnected(),
      ClientFailure::protocolFailure(VadedProtocolFailure::emptyLine()),
  };
  for (const auto& failure : reported) EXPECT_FALSE(isQuietEventStreamEnd(failure)) << failure.plainText();
}

}  // namespace
}  // namespace wayfern
