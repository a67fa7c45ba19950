#include "app/agent_runtime/bus/media_recovery/media_budget_rejection.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

// A failed turn whose error message is `message`.
VadedJSONValue failedTurnWithMessage(VadedJSONValue message) {
  return VadedJSONValue(VadedJSONObject{
      {"threadId", "t"},
      {"turn", VadedJSONObject{{"id", "u"}, {"status", "failed"}, {"error", VadedJSONObject{{"message", std::move(message)}}}}}});
}

std::string serviceError(std::string_view type, std::string_view code, std::string_view text) {
  return R"({"error": {"type": ")" + std::string(type) + R"(", "code": ")" + std::string(code) + R"(", "message": ")" +
         std::string(text) + R"("}})";
}

constexpr std::string_view kEncodedBudget = "media inputs exceed the encoded media budget after processing";
constexpr std::string_view kRemainingBudget = "media inputs exceed the remaining encoded media budget after processing";

TEST(MediaBudgetRejectionTest, OnlyTheServicesExactMediaBudgetErrorCounts) {
  struct Case {
    std::string name;
    VadedJSONValue message;
    bool rejection;
  };
  const auto valid = serviceError("invalid_request_error", "validation_error", kEncodedBudget);
  std::string padded = valid + std::string(65'536 - valid.size(), ' ');
  const std::vector<Case> cases{
      {"the encoded budget", valid, true},
      {"the remaining budget", serviceError("invalid_request_error", "validation_error", kRemainingBudget), true},
      {"whitespace around the JSON", "\n " + valid + " \n", true},
      {"exactly 65,536 bytes", padded, true},
      {"one byte more", padded + " ", false},
      {"another type", serviceError("invalid_request", "validation_error", kEncodedBudget), false},
      {"another code", serviceError("invalid_request_error", "budget_error", kEncodedBudget), false},
      {"another case", serviceError("invalid_request_error", "validation_error", "Media inputs exceed the encoded media budget after processing"), false},
      {"a duplicate member", R"({"error": {"type": "x", "type": "invalid_request_error", "code": "validation_error", "message": ")" + std::string(kEncodedBudget) + R"("}})", false},
      {"the text alone", std::string(kEncodedBudget), false},
      {"a JSON string", "\"" + std::string(kEncodedBudget) + "\"", false},
      {"trailing text", valid + " x", false},
      {"an error that is no object", R"({"error": "invalid_request_error"})", false},
      {"a message that is no text", VadedJSONValue(std::int64_t{7}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isMediaBudgetRejection(failedTurnWithMessage(c.message)), c.rejection);
  }
  EXPECT_FALSE(isMediaBudgetRejection(foundation::readJson(R"({"turn": {"error": "x"}})").value()));
  EXPECT_FALSE(isMediaBudgetRejection(foundation::readJson(R"([1])").value()));
}

}  // namespace
}  // namespace wayfern
