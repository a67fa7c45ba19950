#include "app/shared_values/conversation_turn_cost_snapshot.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Kind = foundation::DecodingFailure::Kind;

ConversationTurnCostPresentationSnapshot presentation() {
  return ConversationTurnCostPresentationSnapshot{
      .routeID = "route-a",
      .model = "model-a",
      .modelDisplayName = "Model A",
      .pricingRevision = "2025-01",
      .llmCallCount = 3,
      .imageCallCount = 1,
      .imageModels = {"image-a"},
      .inputTokens = 100,
      .cachedInputTokens = 60,
      .cacheWriteInputTokens = 40,
      .outputTokens = 30,
      .reasoningOutputTokens = 10,
      .llmCostCNYMicrounits = 1500,
      .imageCostCNYMicrounits = 200,
      .totalCostCNYMicrounits = 1700,
      .cnyMicrounitsPerUSD = 7'200'000,
  };
}

ConversationTurnCostSnapshot snapshot() {
  return ConversationTurnCostSnapshot{*ThreadID::initValidatingAppServerValue("thread-1"),
                                      *AgentTurnID::initValidatingAppServerValue("turn-1"), presentation()};
}

constexpr std::string_view kPresentationText =
    R"({"cacheWriteInputTokens":40,"cachedInputTokens":60,"cnyMicrounitsPerUSD":7200000,)"
    R"("imageCallCount":1,"imageCostCNYMicrounits":200,"imageModels":["image-a"],"inputTokens":100,)"
    R"("llmCallCount":3,"llmCostCNYMicrounits":1500,"model":"model-a","modelDisplayName":"Model A",)"
    R"("outputTokens":30,"pricingRevision":"2025-01","reasoningOutputTokens":10,"routeID":"route-a",)"
    R"("totalCostCNYMicrounits":1700})";

using testing::json;

TEST(ConversationTurnCostSnapshot, WritesTheExactKeys) {
  EXPECT_EQ(*foundation::writeJson(toJSON(presentation())), kPresentationText);
  EXPECT_EQ(*foundation::writeJson(toJSON(snapshot())),
            R"({"presentation":)" + std::string(kPresentationText) + R"(,"threadId":"thread-1","turnId":"turn-1"})");
  const ConversationTurnCostSnapshotCommit commit{snapshot().turnID, presentation()};
  EXPECT_EQ(*foundation::writeJson(toJSON(commit)),
            R"({"presentation":)" + std::string(kPresentationText) + R"(,"turnId":"turn-1"})");
}

TEST(ConversationTurnCostSnapshot, ReadsBackWhatItWrote) {
  EXPECT_EQ(foundation::decodeJSON<ConversationTurnCostSnapshot>(toJSON(snapshot())), snapshot());
  const ConversationTurnCostSnapshotCommit commit{snapshot().turnID, presentation()};
  EXPECT_EQ(foundation::decodeJSON<ConversationTurnCostSnapshotCommit>(toJSON(commit)), commit);

  auto noImages = presentation();
  noImages.imageModels.clear();
  EXPECT_EQ(foundation::decodeJSON<ConversationTurnCostPresentationSnapshot>(toJSON(noImages)), noImages);
}

TEST(ConversationTurnCostSnapshot, DecodingChecksTypesButNotLimits) {
  auto json = toJSON(presentation());
  auto& members = *json.ifObject();
  members["llmCallCount"] = foundation::Json(-5);
  members["totalCostCNYMicrounits"] = foundation::Json(9'223'372'036'854'775'807LL);
  const auto decoded = foundation::decodeJSON<ConversationTurnCostPresentationSnapshot>(json);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->llmCallCount, -5);
  EXPECT_EQ(decoded->totalCostCNYMicrounits, 9'223'372'036'854'775'807LL);
}

TEST(ConversationTurnCostSnapshot, EveryPresentationKeyIsRequired) {
  const auto complete = toJSON(presentation());
  for (const auto& [key, value] : *complete.ifObject()) {
    SCOPED_TRACE(key);
    auto json = complete;
    json.ifObject()->erase(key);
    const auto decoded = foundation::decodeJSON<ConversationTurnCostPresentationSnapshot>(json);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, Kind::keyNotFound);
    EXPECT_EQ(decoded.error().codingPath, std::vector<std::string>{key});
  }
}

TEST(ConversationTurnCostSnapshot, RejectsMalformedRecords) {
  const std::string presentationText(kPresentationText);
  const struct {
    const char* name;
    std::string json;
    Kind kind;
    std::vector<std::string> path;
  } cases[] = {
      {"thread key spelled threadID",
       R"({"presentation":)" + presentationText + R"(,"threadID":"thread-1","turnId":"turn-1"})", Kind::keyNotFound,
       {"threadId"}},
      {"turn key spelled turnID",
       R"({"presentation":)" + presentationText + R"(,"threadId":"thread-1","turnID":"turn-1"})", Kind::keyNotFound,
       {"turnId"}},
      {"empty thread", R"({"presentation":)" + presentationText + R"(,"threadId":"","turnId":"turn-1"})",
       Kind::dataCorrupted, {"threadId"}},
      {"turn with a tab", R"({"presentation":)" + presentationText + R"(,"threadId":"t","turnId":"a\tb"})",
       Kind::dataCorrupted, {"turnId"}},
      {"number as thread", R"({"presentation":)" + presentationText + R"(,"threadId":7,"turnId":"turn-1"})",
       Kind::typeMismatch, {"threadId"}},
      {"presentation not an object", R"({"presentation":[],"threadId":"t","turnId":"u"})", Kind::typeMismatch,
       {"presentation"}},
      {"missing presentation", R"({"threadId":"t","turnId":"u"})", Kind::keyNotFound, {"presentation"}},
  };
  for (const auto& [name, text, kind, path] : cases) {
    SCOPED_TRACE(name);
    const auto decoded = foundation::decodeJSON<ConversationTurnCostSnapshot>(json(text));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, kind);
    EXPECT_EQ(decoded.error().codingPath, path);
  }
}

TEST(ConversationTurnCostSnapshot, RejectsMistypedPresentationMembers) {
  const struct {
    const char* key;
    foundation::Json value;
    Kind kind;
    std::vector<std::string> path;
  } cases[] = {
      {"llmCallCount", foundation::Json(1.5), Kind::typeMismatch, {"llmCallCount"}},
      {"inputTokens", foundation::Json(18'446'744'073'709'551'615ULL), Kind::dataCorrupted, {"inputTokens"}},
      {"routeID", foundation::Json(3), Kind::typeMismatch, {"routeID"}},
      {"imageModels", foundation::Json(foundation::JsonArray{foundation::Json("a"), foundation::Json(2)}),
       Kind::typeMismatch, {"imageModels", "1"}},
      {"imageModels", foundation::Json("image-a"), Kind::typeMismatch, {"imageModels"}},
      {"cnyMicrounitsPerUSD", foundation::Json(nullptr), Kind::valueNotFound, {"cnyMicrounitsPerUSD"}},
  };
  for (const auto& [key, value, kind, path] : cases) {
    SCOPED_TRACE(key);
    auto json = toJSON(presentation());
    (*json.ifObject())[key] = value;
    const auto decoded = foundation::decodeJSON<ConversationTurnCostPresentationSnapshot>(json);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, kind);
    EXPECT_EQ(decoded.error().codingPath, path);
  }
}

TEST(ConversationTurnCostSnapshot, ImageModelListsCompareInOrder) {
  auto reordered = presentation();
  reordered.imageModels = {"image-b", "image-a"};
  auto ordered = presentation();
  ordered.imageModels = {"image-a", "image-b"};
  EXPECT_NE(reordered, ordered);
  EXPECT_EQ(ordered, ordered);
}

}  // namespace
}  // namespace wayfern
