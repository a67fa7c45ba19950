#include "browser_provider/frames/forwarded_failure_envelope.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::string_view kCode = "browserProgram.pageClickFailed";

JsonObject validEvidence(std::string_view code = kCode) {
  return JsonObject{{"availableNextSteps", JsonArray{"retry"}},
                    {"decisionRequired", false},
                    {"details", JsonObject{{"stage", "click"}}},
                    {"reason", std::string(code)},
                    {"status", "failed"},
                    {"uncertainty", JsonArray{}}};
}

JsonArray texts(std::size_t count, std::size_t bytes) { return JsonArray(count, Json(std::string(bytes, 't'))); }

TEST(ForwardedFailureEnvelope, OnlyTheSixMemberEvidenceOfAProviderCodeIsAccepted) {
  struct Case {
    std::string name;
    std::string code;
    std::function<void(JsonObject&)> change;
    bool accepted;
  };
  const std::string code128 = "browserProgram." + std::string(113, 'a');
  const std::string code129 = "browserProgram." + std::string(114, 'a');
  const std::vector<Case> cases{
      {"as built", std::string(kCode), [](JsonObject&) {}, true},
      {"a seventh member", std::string(kCode), [](JsonObject& e) { e["extra"] = 1; }, false},
      {"a member missing", std::string(kCode), [](JsonObject& e) { e.erase("uncertainty"); }, false},
      {"a reason other than the code", std::string(kCode), [](JsonObject& e) { e["reason"] = "browserProgram.other"; }, false},
      {"status not failed", std::string(kCode), [](JsonObject& e) { e["status"] = "ok"; }, false},
      {"details not an object", std::string(kCode), [](JsonObject& e) { e["details"] = JsonArray{}; }, false},
      {"decision not a boolean", std::string(kCode), [](JsonObject& e) { e["decisionRequired"] = 0; }, false},
      {"32 uncertainties of 2,048 bytes", std::string(kCode), [](JsonObject& e) { e["uncertainty"] = texts(32, 2'048); }, true},
      {"33 uncertainties", std::string(kCode), [](JsonObject& e) { e["uncertainty"] = texts(33, 1); }, false},
      {"an uncertainty of 2,049 bytes", std::string(kCode), [](JsonObject& e) { e["uncertainty"] = texts(1, 2'049); }, false},
      {"an uncertainty that is no text", std::string(kCode), [](JsonObject& e) { e["uncertainty"] = JsonArray{1}; }, false},
      {"an uncertainty with NUL", std::string(kCode), [](JsonObject& e) { e["uncertainty"] = JsonArray{std::string("a\0b", 3)}; }, false},
      {"16 steps of 256 bytes", std::string(kCode), [](JsonObject& e) { e["availableNextSteps"] = texts(16, 256); }, true},
      {"17 steps", std::string(kCode), [](JsonObject& e) { e["availableNextSteps"] = texts(17, 1); }, false},
      {"a step of 257 bytes", std::string(kCode), [](JsonObject& e) { e["availableNextSteps"] = texts(1, 257); }, false},
      {"steps not an array", std::string(kCode), [](JsonObject& e) { e["availableNextSteps"] = "retry"; }, false},
      {"a code of 128 bytes", code128, [&](JsonObject& e) { e["reason"] = code128; }, true},
      {"a code of 129 bytes", code129, [&](JsonObject& e) { e["reason"] = code129; }, false},
      {"a code of another family", "bridge.clientDisconnected", [](JsonObject& e) { e["reason"] = "bridge.clientDisconnected"; }, false},
      {"a code with NUL", std::string("browserProgram.a\0b", 18), [](JsonObject& e) { e["reason"] = std::string("browserProgram.a\0b", 18); }, false},
      {"evidence over 1 MiB", std::string(kCode), [](JsonObject& e) { e["details"] = JsonObject{{"big", std::string(1'048'576, 'b')}}; }, false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    JsonObject evidence = validEvidence();
    each.change(evidence);
    EXPECT_EQ(isValidForwardedFailure(each.code, BrowserProgramJSONValue(evidence)), each.accepted);
  }
  EXPECT_FALSE(isValidForwardedFailure(kCode, BrowserProgramJSONValue(JsonArray{})));
  EXPECT_FALSE(isValidForwardedFailure(kCode, BrowserProgramJSONValue(nullptr)));
}

TEST(ForwardedFailureEnvelope, TheEvidenceTheProviderBuildsIsAcceptedWhenForwarded) {
  const std::vector<BrowserProgramFailure> failures{
      BrowserProgramFailure::resourceLimit(BrowserProgramResource::browserSubcalls, 64),
      BrowserProgramFailure::workerEvaluationFailed("ReferenceError: x is not defined"),
      BrowserProgramFailure::programCancelled(),
      BrowserProgramFailure::forwarded("browserProgram.invalidBrowserArguments"),
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.code());
    EXPECT_TRUE(isValidForwardedFailure(failure.code(), failure.evidenceJSON()));
  }
}

TEST(ForwardedFailureEnvelope, AFailureTextDecodesOnlyWhenItIsExactlyCodeAndValidEvidence) {
  const auto text = [](const JsonObject& object) { return *encodedData(Json(object)); };
  const JsonObject valid{{"code", std::string(kCode)}, {"evidence", validEvidence()}};
  EXPECT_EQ(decodeForwardedFailureText(text(valid)),
            (ForwardedFailureEnvelope{std::string(kCode), BrowserProgramJSONValue(validEvidence())}));
  struct Case {
    std::string name;
    std::string text;
  };
  JsonObject extra = valid;
  extra["message"] = "x";
  JsonObject numericCode = valid;
  numericCode["code"] = 7;
  JsonObject badEvidence = valid;
  badEvidence["evidence"] = validEvidence("browserProgram.other");
  const std::vector<Case> refused{
      {"an extra member", text(extra)},
      {"only the code", text(JsonObject{{"code", std::string(kCode)}})},
      {"a code that is no text", text(numericCode)},
      {"evidence of another code", text(badEvidence)},
      {"no JSON", "browserProgram.pageClickFailed"},
      {"an array", "[]"},
      {"over 1 MiB", text(valid) + std::string(1'048'577, ' ')},
  };
  for (const auto& each : refused) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(decodeForwardedFailureText(each.text), std::nullopt);
  }
}

}  // namespace
}  // namespace browser_provider
