#include "app/agent_runtime/client/vaded_client_failure.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

using Failure = VadedClientFailure;
using Reason = VadedClientDisconnectReason;

struct TextCase {
  Failure failure;
  std::string qualified;
};

TEST(VadedClientFailure, QualifiedTextForms) {
  const TextCase cases[] = {
      {Failure::relayControlFailed("rotationAbortUnknown", false),
       R"(Wayfern.VadedClientFailure.relayControlFailed(code: "rotationAbortUnknown", accountRequestMayHaveExecuted: false))"},
      {Failure::relayControlFailed("say \"no\"", true),
       R"(Wayfern.VadedClientFailure.relayControlFailed(code: "say \"no\"", accountRequestMayHaveExecuted: true))"},
      {Failure::pendingRequestCapacityExceeded(4096),
       "Wayfern.VadedClientFailure.pendingRequestCapacityExceeded(limit: 4096)"},
      {Failure::requestCancelled(VadedRequestID::integer(7), true),
       "Wayfern.VadedClientFailure.requestCancelled(id: Wayfern.VadedRequestID.integer(7), requestMayHaveExecuted: true)"},
      {Failure::requestCancelled(VadedRequestID::string("abc"), false),
       R"(Wayfern.VadedClientFailure.requestCancelled(id: Wayfern.VadedRequestID.string("abc"), requestMayHaveExecuted: false))"},
      {Failure::standardInputWriteFailed(32), "Wayfern.VadedClientFailure.standardInputWriteFailed(code: 32)"},
      {Failure::serverError(VadedRequestID::integer(3), -32600, "bad request", std::nullopt),
       R"(Wayfern.VadedClientFailure.serverError(id: Wayfern.VadedRequestID.integer(3), code: -32600, message: "bad request", data: nil))"},
      {Failure::serverError(VadedRequestID::integer(3), 1, "", VadedJSONValue(VadedJSONObject{{"path", "a/b"}})),
       R"(Wayfern.VadedClientFailure.serverError(id: Wayfern.VadedRequestID.integer(3), code: 1, message: "", data: {"path":"a/b"}))"},
      {Failure::serverError(VadedRequestID::integer(3), 1, "m", VadedJSONValue(nullptr)),
       R"(Wayfern.VadedClientFailure.serverError(id: Wayfern.VadedRequestID.integer(3), code: 1, message: "m", data: null))"},
      {Failure::responseDecodingFailed("thread/start", VadedProtocolFailure::resultDecodingFailed()),
       R"(Wayfern.VadedClientFailure.responseDecodingFailed(method: "thread/start", failure: Wayfern.VadedProtocolFailure.resultDecodingFailed))"},
      {Failure::disconnected(Reason::processExited(9)),
       "Wayfern.VadedClientFailure.disconnected(Wayfern.VadedClientDisconnectReason.processExited(status: 9))"},
      {Failure::disconnected(Reason::standardInputWriteFailed(32)),
       "Wayfern.VadedClientFailure.disconnected(Wayfern.VadedClientDisconnectReason.standardInputWriteFailed(code: 32))"},
      {Failure::disconnected(Reason::standardOutputReadFailed(5)),
       "Wayfern.VadedClientFailure.disconnected(Wayfern.VadedClientDisconnectReason.standardOutputReadFailed(code: 5))"},
      {Failure::disconnected(Reason::protocolFailure(VadedProtocolFailure::emptyLine())),
       "Wayfern.VadedClientFailure.disconnected(Wayfern.VadedClientDisconnectReason.protocolFailure("
       "Wayfern.VadedProtocolFailure.emptyLine))"},
      {Failure::disconnected(Reason::standardOutputClosed()),
       "Wayfern.VadedClientFailure.disconnected(Wayfern.VadedClientDisconnectReason.standardOutputClosed)"},
      {Failure::disconnected(Reason::shutdown()),
       "Wayfern.VadedClientFailure.disconnected(Wayfern.VadedClientDisconnectReason.shutdown)"},
      {Failure::protocolFailure(VadedProtocolFailure::lineByteLimitExceeded(65536, 65537)),
       "Wayfern.VadedClientFailure.protocolFailure("
       "Wayfern.VadedProtocolFailure.lineByteLimitExceeded(limit: 65536, actual: 65537))"},
      {Failure::protocolFailure(VadedProtocolFailure::unexpectedResponseID(VadedRequestID::string("x"))),
       R"(Wayfern.VadedClientFailure.protocolFailure(Wayfern.VadedProtocolFailure.unexpectedResponseID(Wayfern.VadedRequestID.string("x"))))"},
      {Failure::notConnected(), "Wayfern.VadedClientFailure.notConnected"},
      {Failure::requestIdentifierExhausted(), "Wayfern.VadedClientFailure.requestIdentifierExhausted"},
      {Failure::eventConsumerAlreadyWaiting(), "Wayfern.VadedClientFailure.eventConsumerAlreadyWaiting"},
      {Failure::eventReceiveCancelled(), "Wayfern.VadedClientFailure.eventReceiveCancelled"},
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
  EXPECT_NE(Failure::requestCancelled(VadedRequestID::integer(4), false),
            Failure::requestCancelled(VadedRequestID::integer(4), true));
  EXPECT_NE(Failure::requestCancelled(VadedRequestID::integer(1), false),
            Failure::requestCancelled(VadedRequestID::string("1"), false));
  EXPECT_EQ(Failure::disconnected(Reason::shutdown()), Failure::disconnected(Reason::shutdown()));
  EXPECT_NE(Failure::disconnected(Reason::shutdown()), Failure::disconnected(Reason::standardOutputClosed()));
  EXPECT_NE(Failure::disconnected(Reason::processExited(9)), Failure::disconnected(Reason::processExited(15)));
  // Same payload shape, different case.
  EXPECT_NE(Failure::disconnected(Reason::standardInputWriteFailed(5)),
            Failure::disconnected(Reason::standardOutputReadFailed(5)));
  EXPECT_NE(Failure::protocolFailure(VadedProtocolFailure::emptyLine()),
            Failure::disconnected(Reason::protocolFailure(VadedProtocolFailure::emptyLine())));
  EXPECT_NE(Failure::serverError(VadedRequestID::integer(2), 1, "m", std::nullopt),
            Failure::serverError(VadedRequestID::integer(2), 1, "m", VadedJSONValue(nullptr)));
  EXPECT_NE(Failure::serverError(VadedRequestID::integer(2), 1, "m", VadedJSONValue(1)),
            Failure::serverError(VadedRequestID::integer(2), 1, "m", VadedJSONValue(1.0)));
  EXPECT_EQ(Failure::relayControlFailed("c", true), Failure::relayControlFailed("c", true));
  EXPECT_NE(Failure::relayControlFailed("c", true), Failure::relayControlFailed("c", false));
}

TEST(VadedClientFailure, RequestExecutionFollowsTheTable) {
  using Execution = VadedRequestExecution;
  const std::vector<std::pair<Failure, Execution>> cases = {
      {Failure::relayControlFailed("x", true), Execution::mayHaveExecuted},
      {Failure::relayControlFailed("rotationAbortUnknown", false), Execution::notExecuted},
      {Failure::pendingRequestCapacityExceeded(4096), Execution::notExecuted},
      {Failure::requestCancelled(VadedRequestID::integer(9), true), Execution::mayHaveExecuted},
      {Failure::requestCancelled(VadedRequestID::integer(9), false), Execution::notExecuted},
      {Failure::standardInputWriteFailed(5), Execution::mayHaveExecuted},
      {Failure::serverError(VadedRequestID::integer(9), -1, "m", std::nullopt), Execution::answered},
      {Failure::responseDecodingFailed("m", VadedProtocolFailure::resultDecodingFailed()), Execution::mayHaveExecuted},
      {Failure::disconnected(Reason::standardInputWriteFailed(32)), Execution::mayHaveExecuted},
      {Failure::disconnected(Reason::standardOutputReadFailed(5)), Execution::mayHaveExecuted},
      {Failure::disconnected(Reason::protocolFailure(VadedProtocolFailure::emptyLine())), Execution::mayHaveExecuted},
      {Failure::disconnected(Reason::processExited(9)), Execution::mayHaveExecuted},
      {Failure::disconnected(Reason::standardOutputClosed()), Execution::mayHaveExecuted},
      {Failure::disconnected(Reason::shutdown()), Execution::mayHaveExecuted},
      {Failure::protocolFailure(VadedProtocolFailure::invalidMethod()), Execution::notExecuted},
      {Failure::notConnected(), Execution::notExecuted},
      {Failure::requestIdentifierExhausted(), Execution::notExecuted},
      {Failure::eventConsumerAlreadyWaiting(), Execution::notExecuted},
      {Failure::eventReceiveCancelled(), Execution::notExecuted},
  };
  for (const auto& [failure, execution] : cases) {
    EXPECT_EQ(classifyRequestExecution(failure), execution) << failure.plainText();
  }
}

TEST(VadedClientFailure, OnlyCancellationAndShutdownEndTheEventStreamQuietly) {
  EXPECT_TRUE(isQuietEventStreamEnd(Failure::eventReceiveCancelled()));
  EXPECT_TRUE(isQuietEventStreamEnd(Failure::disconnected(Reason::shutdown())));
  const Failure reported[] = {
      Failure::disconnected(Reason::standardOutputClosed()),
      Failure::disconnected(Reason::processExited(0)),
      Failure::eventConsumerAlreadyWaiting(),
      Failure::notConnected(),
      Failure::protocolFailure(VadedProtocolFailure::emptyLine()),
  };
  for (const auto& failure : reported) EXPECT_FALSE(isQuietEventStreamEnd(failure)) << failure.plainText();
}

}  // namespace
}  // namespace wayfern
