#include "app/agent_runtime/protocol/vaded_protocol_failure.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Failure = VadedProtocolFailure;

TEST(VadedProtocolFailure, TextFormsOfEveryCase) {
  struct Case {
    Failure failure;
    std::string plain;
  };
  const Case cases[] = {
      {Failure::lineByteLimitExceeded(65536, 65537), "lineByteLimitExceeded(limit: 65536, actual: 65537)"},
      {Failure::maximumDepthExceeded(32), "maximumDepthExceeded(limit: 32)"},
      {Failure::maximumNodeCountExceeded(2048), "maximumNodeCountExceeded(limit: 2048)"},
      {Failure::responseIDMismatch(VadedRequestID::integer(1), VadedRequestID::string("1")),
       "responseIDMismatch(expected: Wayfern.VadedRequestID.integer(1), actual: Wayfern.VadedRequestID.string(\"1\"))"},
      {Failure::unexpectedResponseID(VadedRequestID::integer(7)),
       "unexpectedResponseID(Wayfern.VadedRequestID.integer(7))"},
      {Failure::remoteError(-32600, "bad \"request\""), "remoteError(code: -32600, message: \"bad \\\"request\\\"\")"},
      {Failure::unexpectedInboundMethod("thread/started"), "unexpectedInboundMethod(\"thread/started\")"},
      {Failure::emptyLine(), "emptyLine"},
      {Failure::invalidUTF8(), "invalidUTF8"},
      {Failure::invalidJSON(), "invalidJSON"},
      {Failure::duplicateObjectKey(), "duplicateObjectKey"},
      {Failure::topLevelObjectRequired(), "topLevelObjectRequired"},
      {Failure::jsonRPCHeaderMustBeOmitted(), "jsonRPCHeaderMustBeOmitted"},
      {Failure::invalidRequestID(), "invalidRequestID"},
      {Failure::invalidMethod(), "invalidMethod"},
      {Failure::invalidEnvelope(), "invalidEnvelope"},
      {Failure::resultDecodingFailed(), "resultDecodingFailed"},
  };
  for (const Case& example : cases) {
    EXPECT_EQ(example.failure.plainText(), example.plain);
    EXPECT_EQ(example.failure.qualifiedText(), "Wayfern.VadedProtocolFailure." + example.plain);
    // The code is the leading identifier of the text.
    EXPECT_EQ(example.plain.substr(0, example.plain.find('(')), example.failure.code());
  }
}

TEST(VadedProtocolFailure, EqualityComparesCaseAndValues) {
  EXPECT_EQ(Failure::lineByteLimitExceeded(10, 11), Failure::lineByteLimitExceeded(10, 11));
  EXPECT_NE(Failure::lineByteLimitExceeded(10, 11), Failure::lineByteLimitExceeded(10, 12));
  EXPECT_NE(Failure::maximumDepthExceeded(32), Failure::maximumNodeCountExceeded(32));
  EXPECT_NE(Failure::unexpectedResponseID(VadedRequestID::integer(1)),
            Failure::unexpectedResponseID(VadedRequestID::string("1")));
  EXPECT_NE(Failure::remoteError(1, "a"), Failure::remoteError(1, "b"));
  EXPECT_NE(Failure::invalidJSON(), Failure::invalidEnvelope());
}

}  // namespace
}  // namespace wayfern
