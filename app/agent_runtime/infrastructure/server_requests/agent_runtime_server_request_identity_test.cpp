#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_identity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using ServerRequestIdentityFailure = AgentRuntimeServerRequestIdentityFailure;
using Method = AgentRuntimeServerRequestMethod;
using Scope = AgentRuntimeServerRequestScope;

using testing::json;

AgentRuntimeOpaqueServerRequestID opaque(std::string text) {
  return AgentRuntimeOpaqueServerRequestID::init(std::move(text)).value();
}
using testing::thread;

TEST(AgentRuntimeOperationDigestTest, DigestsTheSortedCompactEncodingOfMethodAndParams) {
  struct Case {
    Method method;
    std::string params;
    std::string digest;
  };
  const std::vector<Case> cases{
      // Members given out of order are written sorted.
      {Method::fileChangeApproval, R"({"turnId":"u1","threadId":"t1","itemId":"i1"})",
       "5e883db8921c79b39a49c50bc49d67a7683348c2601c8378a3766a0a77d51dd1"},
      // "/" stays unescaped, non-ASCII is written as UTF-8, numbers keep their kinds.
      {Method::mcpElicitation, R"({"values":[1,2.5,null,true,"\u00e9"],"threadId":"t1","path":"/tmp/a b"})",
       "32fef96f98711908b27bdd1084bfb5c5d8d72d8c6b15a9a20b1c695cee793aca"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.params);
    auto digest = AgentRuntimeOperationDigest::init(testCase.method, json(testCase.params));
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(digest->rawValue(), testCase.digest);
  }
}

TEST(AgentRuntimeOperationDigestTest, DependsOnTheMethodButNotOnMemberOrder) {
  const auto params = json(R"({"threadId":"t1","turnId":"u1","itemId":"i1"})");
  const auto reordered = json(R"({"itemId":"i1","turnId":"u1","threadId":"t1"})");
  EXPECT_EQ(AgentRuntimeOperationDigest::init(Method::toolUserInput, params),
            AgentRuntimeOperationDigest::init(Method::toolUserInput, reordered));
  EXPECT_NE(AgentRuntimeOperationDigest::init(Method::toolUserInput, params)->rawValue(),
            AgentRuntimeOperationDigest::init(Method::permissionsApproval, params)->rawValue());
}

TEST(AgentRuntimeOperationDigestTest, ParamsThatCannotBeWrittenFailToDigest) {
  VadedJSONObject params{{"threadId", "t1"}, {"value", std::numeric_limits<double>::infinity()}};
  EXPECT_EQ(AgentRuntimeOperationDigest::init(Method::mcpElicitation, VadedJSONValue(params)),
            std::unexpected(ServerRequestIdentityFailure::digestEncodingFailed()));
}

TEST(AgentRuntimeOperationDigestTest, AcceptsOnlyLowercaseHexOfDigestLengthFromOutside) {
  const std::string valid(64, 'a');
  EXPECT_EQ(AgentRuntimeOperationDigest::fromRawValue(valid)->rawValue(), valid);
  for (const std::string& text :
       {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'), std::string(63, 'a') + "g", std::string()}) {
    EXPECT_EQ(AgentRuntimeOperationDigest::fromRawValue(text), std::nullopt) << text;
  }
}

TEST(AgentRuntimeServerRequestIdentityTest, BuildsTheScopeEachMethodDescribes) {
  struct Case {
    std::string method;
    std::string params;
    Scope scope;
  };
  const std::vector<Case> cases{
      {"item/commandExecution/requestApproval", R"({"threadId":"t","turnId":"u","itemId":"i","approvalId":"a"})",
       Scope::commandApproval({thread("t"), opaque("u"), opaque("i"), opaque("a")})},
      {"item/commandExecution/requestApproval", R"({"threadId":"t","turnId":"u","itemId":"i"})",
       Scope::commandApproval({thread("t"), opaque("u"), opaque("i"), std::nullopt})},
      {"item/commandExecution/requestApproval", R"({"threadId":"t","turnId":"u","itemId":"i","approvalId":null})",
       Scope::commandApproval({thread("t"), opaque("u"), opaque("i"), std::nullopt})},
      {"item/fileChange/requestApproval", R"({"threadId":"t","turnId":"u","itemId":"i","approvalId":"ignored"})",
       Scope::fileChangeApproval({thread("t"), opaque("u"), opaque("i")})},
      {"item/permissions/requestApproval", R"({"threadId":"t","turnId":"u","itemId":"i"})",
       Scope::permissionsApproval({thread("t"), opaque("u"), opaque("i")})},
      {"item/tool/requestUserInput", R"({"threadId":" t ","turnId":"u","itemId":"i"})",
       Scope::toolUserInput({thread(" t "), opaque("u"), opaque("i")})},
      {"mcpServer/elicitation/request", R"({"threadId":"t","turnId":"u"})",
       Scope::mcpElicitation({thread("t"), opaque("u")})},
      {"mcpServer/elicitation/request", R"({"threadId":"t"})", Scope::mcpElicitation({thread("t"), std::nullopt})},
      {"mcpServer/elicitation/request", R"({"threadId":"t","turnId":null})",
       Scope::mcpElicitation({thread("t"), std::nullopt})},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.method + " " + testCase.params);
    const auto params = json(testCase.params);
    auto identity = AgentRuntimeServerRequestIdentity::init(VadedRequestID::integer(9), testCase.method, params);
    ASSERT_TRUE(identity.has_value()) << identity.error().plainText();
    const auto method = agentRuntimeServerRequestMethodFromWireName(testCase.method).value();
    EXPECT_EQ(identity->requestID, VadedRequestID::integer(9));
    EXPECT_EQ(identity->method, method);
    EXPECT_EQ(identity->scope, testCase.scope);
    EXPECT_EQ(identity->operationDigest, AgentRuntimeOperationDigest::init(method, params).value());
  }
}

TEST(AgentRuntimeServerRequestIdentityTest, TheFirstFailingCheckDecides) {
  using enum AgentRuntimeServerRequestMethod;
  struct Case {
    std::string method;
    std::optional<std::string> params;
    ServerRequestIdentityFailure failure;
  };
  const std::vector<Case> cases{
      // The method is checked before the params, even absent ones.
      {"item/tool/call", R"({"threadId":"t"})", ServerRequestIdentityFailure::unsupportedMethod("item/tool/call")},
      {"Item/fileChange/requestApproval", std::nullopt,
       ServerRequestIdentityFailure::unsupportedMethod("Item/fileChange/requestApproval")},
      {"", "[]", ServerRequestIdentityFailure::unsupportedMethod("")},
      {"item/fileChange/requestApproval", std::nullopt,
       ServerRequestIdentityFailure::expectedParamsObject(fileChangeApproval)},
      {"item/fileChange/requestApproval", "[]", ServerRequestIdentityFailure::expectedParamsObject(fileChangeApproval)},
      {"item/fileChange/requestApproval", "null",
       ServerRequestIdentityFailure::expectedParamsObject(fileChangeApproval)},
      // The thread comes before the scope's members.
      {"item/fileChange/requestApproval", R"({"turnId":""})",
       ServerRequestIdentityFailure::missingIdentityField(fileChangeApproval, "threadId")},
      {"item/fileChange/requestApproval", R"({"threadId":5})",
       ServerRequestIdentityFailure::missingIdentityField(fileChangeApproval, "threadId")},
      {"item/fileChange/requestApproval", R"({"threadId":null})",
       ServerRequestIdentityFailure::missingIdentityField(fileChangeApproval, "threadId")},
      {"item/fileChange/requestApproval", R"({"threadId":"","turnId":""})",
       ServerRequestIdentityFailure::invalidThreadIdentifier(fileChangeApproval,
                                                             ThreadIDValidationFailure::emptyAppServerValue)},
      // Members are read turn, item, approval.
      {"item/tool/requestUserInput", R"({"threadId":"t","itemId":""})",
       ServerRequestIdentityFailure::missingIdentityField(toolUserInput, "turnId")},
      {"item/tool/requestUserInput", R"({"threadId":"t","turnId":"","itemId":7})",
       ServerRequestIdentityFailure::emptyIdentityField("turnId")},
      {"item/tool/requestUserInput", R"({"threadId":"t","turnId":"u","itemId":null})",
       ServerRequestIdentityFailure::missingIdentityField(toolUserInput, "itemId")},
      {"item/permissions/requestApproval", R"({"threadId":"t","turnId":"u","itemId":""})",
       ServerRequestIdentityFailure::emptyIdentityField("itemId")},
      {"item/commandExecution/requestApproval", R"({"threadId":"t","turnId":"u","itemId":"i","approvalId":""})",
       ServerRequestIdentityFailure::emptyIdentityField("approvalId")},
      {"item/commandExecution/requestApproval", R"({"threadId":"t","turnId":"u","itemId":"i","approvalId":7})",
       ServerRequestIdentityFailure::missingIdentityField(commandExecutionApproval, "approvalId")},
      {"item/commandExecution/requestApproval", R"({"threadId":"t","turnId":"u","itemId":"i","approvalId":{}})",
       ServerRequestIdentityFailure::missingIdentityField(commandExecutionApproval, "approvalId")},
      {"mcpServer/elicitation/request", R"({"threadId":"t","turnId":""})",
       ServerRequestIdentityFailure::emptyIdentityField("turnId")},
      {"mcpServer/elicitation/request", R"({"threadId":"t","turnId":false})",
       ServerRequestIdentityFailure::missingIdentityField(mcpElicitation, "turnId")},
      {"mcpServer/elicitation/request", R"({"threadId":"t","turnId":["u"]})",
       ServerRequestIdentityFailure::missingIdentityField(mcpElicitation, "turnId")},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.method + " " + testCase.params.value_or("(none)"));
    std::optional<VadedJSONValue> params;
    if (testCase.params) params = json(*testCase.params);
    auto identity = AgentRuntimeServerRequestIdentity::init(VadedRequestID::string("r"), testCase.method, params);
    ASSERT_FALSE(identity.has_value());
    EXPECT_EQ(identity.error(), testCase.failure) << identity.error().plainText();
  }
}

TEST(AgentRuntimeServerRequestIdentityTest, DigestFailureComesLast) {
  VadedJSONObject params{{"threadId", "t"}, {"turnId", "u"}, {"itemId", "i"}, {"x", std::nan("")}};
  EXPECT_EQ(AgentRuntimeServerRequestIdentity::init(VadedRequestID::integer(1), "item/fileChange/requestApproval",
                                                    VadedJSONValue(params)),
            std::unexpected(ServerRequestIdentityFailure::digestEncodingFailed()));
  params.erase("itemId");
  EXPECT_EQ(AgentRuntimeServerRequestIdentity::init(VadedRequestID::integer(1), "item/fileChange/requestApproval",
                                                    VadedJSONValue(params)),
            std::unexpected(ServerRequestIdentityFailure::missingIdentityField(
                AgentRuntimeServerRequestMethod::fileChangeApproval, "itemId")));
}

TEST(AgentRuntimeServerRequestIdentityTest, IdentitiesDifferByRequestIDKind) {
  const auto params = json(R"({"threadId":"t"})");
  auto integer =
      AgentRuntimeServerRequestIdentity::init(VadedRequestID::integer(1), "mcpServer/elicitation/request", params);
  auto string =
      AgentRuntimeServerRequestIdentity::init(VadedRequestID::string("1"), "mcpServer/elicitation/request", params);
  ASSERT_TRUE(integer && string);
  EXPECT_NE(*integer, *string);
}

TEST(AgentRuntimeServerRequestScopeTest, AccessorsFollowTheCase) {
  const auto command = Scope::commandApproval({thread("t"), opaque("u"), opaque("i"), opaque("a")});
  EXPECT_EQ(command.threadID(), thread("t"));
  EXPECT_EQ(*command.turnID(), opaque("u"));
  EXPECT_EQ(*command.itemID(), opaque("i"));
  EXPECT_EQ(*command.approvalID(), opaque("a"));

  const auto file = Scope::fileChangeApproval({thread("t"), opaque("u"), opaque("i")});
  EXPECT_EQ(file.kind(), Scope::Case::fileChangeApproval);
  EXPECT_EQ(file.approvalID(), nullptr);
  EXPECT_NE(file, Scope::permissionsApproval({thread("t"), opaque("u"), opaque("i")}));

  const auto elicitation = Scope::mcpElicitation({thread("t"), std::nullopt});
  EXPECT_EQ(elicitation.turnID(), nullptr);
  EXPECT_EQ(elicitation.itemID(), nullptr);
}

TEST(AgentRuntimeServerRequestIdentityFailureTest, TextFormsNameTheCaseAndItsEvidence) {
  using enum AgentRuntimeServerRequestMethod;
  EXPECT_EQ(ServerRequestIdentityFailure::unsupportedMethod("item/tool/call").plainText(),
            R"(unsupportedMethod(method: "item/tool/call"))");
  EXPECT_EQ(ServerRequestIdentityFailure::missingIdentityField(toolUserInput, "turnId").plainText(),
            R"(missingIdentityField(method: "item/tool/requestUserInput", field: "turnId"))");
  EXPECT_EQ(ServerRequestIdentityFailure::invalidThreadIdentifier(mcpElicitation,
                                                                  ThreadIDValidationFailure::emptyAppServerValue)
                .qualifiedText(),
            "Wayfern.AgentRuntimeServerRequestIdentityFailure.invalidThreadIdentifier(method: "
            "\"mcpServer/elicitation/request\", failure: Wayfern.ThreadIDValidationFailure.emptyAppServerValue)");
  EXPECT_EQ(ServerRequestIdentityFailure::digestEncodingFailed().plainText(), "digestEncodingFailed");
  EXPECT_EQ(ServerRequestIdentityFailure::emptyIdentityField("itemId").diagnosticCode(), "emptyIdentityField");
}

}  // namespace
}  // namespace wayfern
