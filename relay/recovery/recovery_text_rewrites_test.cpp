// The summary stream's index pointer and the encrypted reasoning repair's body and header rewrites.
#include <gtest/gtest.h>

#include "foundation/crypto/sha256.hpp"
#include "relay/recovery/indexed_summary_stream.hpp"
#include "relay/recovery/media_rejection.hpp"
#include "relay/recovery/reasoning_repair.hpp"

namespace relay {
namespace {

std::string rewriteFailure(const std::expected<std::string, std::string>& result) {
  return result ? std::string() : result.error();
}

const std::string kPointer = "\\n\\n[App context recovery] Original images in input order, with tool call IDs: /m/index.json";

std::string assistantItem(const std::string& parts) {
  return R"({"content":[)" + parts + R"(],"role":"assistant","type":"message"})";
}
std::string textPart(const std::string& text) { return R"({"text":")" + text + R"(","type":"output_text"})"; }

TEST(IndexedSummaryStream, AppendsThePointerToEveryAssistantMessage) {
  IndexedSummaryStream stream("/m/index.json");
  const std::string delta = "data: {\"type\":\"response.output_text.delta\",\"delta\":\"x\"}\n\n";
  const std::string first = "event: response.output_item.done\ndata: {\"type\":\"response.output_item.done\",\n"
                            "data: \"item\":" + assistantItem(textPart("first") + "," + textPart(" ")) + "}\n\n";
  const std::string second = "data: {\"type\":\"response.output_item.done\",\"item\":" + assistantItem(textPart("second")) + "}\n\n";
  const std::string completed = "data: {\"type\":\"response.completed\",\"response\":{\"output\":[" +
                                assistantItem(textPart("first")) + "," + assistantItem(textPart("second")) + "]}}\n\n";
  std::string output;
  // Fed in small pieces: frames are judged whole.
  const std::string all = delta + first + second + completed;
  for (std::size_t at = 0; at < all.size(); at += 7) {
    auto piece = stream.feed(std::string_view(all).substr(at, 7));
    ASSERT_TRUE(piece.has_value()) << piece.error();
    output += *piece;
  }
  ASSERT_EQ(stream.finish(), std::string());
  EXPECT_TRUE(output.starts_with(delta));
  EXPECT_NE(output.find("event: response.output_item.done\ndata: {\"item\":{\"content\":[{\"text\":\"first" + kPointer +
                        "\",\"type\":\"output_text\"},{\"text\":\" \""),
            std::string::npos) << output;
  EXPECT_NE(output.find("\"text\":\"second" + kPointer), std::string::npos);
  // Both messages of the completing event carry the pointer again.
  const auto completedAt = output.rfind("data: ");
  ASSERT_NE(completedAt, std::string::npos);
  EXPECT_NE(output.find("first" + kPointer, completedAt), std::string::npos);
  EXPECT_NE(output.find("second" + kPointer, completedAt), std::string::npos);
}

TEST(IndexedSummaryStream, CompletingWithoutAnIndexedMessageFails) {
  IndexedSummaryStream stream("/m/index.json");
  const std::string blank = "data: {\"type\":\"response.output_item.done\",\"item\":" + assistantItem(textPart("  ")) + "}\n\n";
  auto passed = stream.feed(blank);
  ASSERT_TRUE(passed.has_value());
  EXPECT_EQ(*passed, blank);
  EXPECT_EQ(rewriteFailure(stream.feed("data: {\"type\":\"response.completed\",\"response\":{}}\n\n")),
            "media recovery completed without an indexed summary");
  IndexedSummaryStream truncated("/m/index.json");
  ASSERT_TRUE(truncated.feed("data: {}").has_value());
  EXPECT_EQ(rewriteFailure(truncated.finish()), "truncated SSE frame");
}

TEST(ReasoningRepair, ReasoningIDs) {
  for (const auto* id : {"rs_a-b", "rs_A_9", "rs_ab12"}) EXPECT_TRUE(validReasoningID(id)) << id;
  for (const auto* id : {"rs_", "rs_-a", "rs_a-", "rs_\xc3\xa9", "rx_ab", ""}) EXPECT_FALSE(validReasoningID(id)) << id;
}

TEST(ReasoningRepair, RejectedIDsComeOnlyFromTheExactRefusal) {
  auto refusal = [](const std::string& message, const std::string& code = "invalid_encrypted_content") {
    return R"({"error":{"type":"invalid_request_error","code":")" + code + R"(","message":")" + message + "\"}}";
  };
  const std::string lead = "The encrypted content for item rs_ab12 could not be verified.";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {refusal(lead), "rs_ab12"},
      {refusal(lead + " Reason: signature mismatch"), "rs_ab12"},
      {refusal(lead + " Reason:  "), ""},
      {refusal(lead + " Reason: see rs_other"), ""},
      {refusal(lead + " Reason: Reason: twice"), ""},
      {refusal(lead + " Reason: line\\nbreak"), ""},
      {refusal(lead + " Another sentence."), ""},
      {refusal(lead + "."), ""},
      {refusal(lead, "other_code"), ""},
      {refusal("The encrypted content for item rs_-x could not be verified."), ""},
      {"not json", ""},
  };
  for (const auto& [body, id] : cases) EXPECT_EQ(rejectedReasoningID(body), id) << body;
}

TEST(ReasoningRepair, RemovesExactlyTheRejectedItem) {
  const std::string x = R"({"id":"msg_1","type":"message"})";
  const std::string y = R"({"id":"rs_y","type":"reasoning","encrypted_content":"enc"})";
  const std::string z = R"({"id":"msg_2","type":"message"})";
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"{\"input\":[" + x + ", " + y + ", " + z + "],\"model\":\"m\"}", "{\"input\":[" + x + ", " + z + "],\"model\":\"m\"}"},
      {"{\"model\":\"m\", \"input\":[" + y + ", " + z + "]}", "{\"model\":\"m\", \"input\":[ " + z + "]}"},
      {"{\"input\":[" + y + "]}", "{\"input\":[]}"},
      {"{\"input\":[" + y + "," + y + "]}", std::nullopt},
      {R"({"input":[{"id":"rs_y","type":"message","encrypted_content":"enc"}]})", std::nullopt},
      {R"({"input":[{"id":"rs_y","type":"reasoning","encrypted_content":" "}]})", std::nullopt},
      {"{\"input\":[\"text\"," + y + "]}", std::nullopt},
      {"{\"input\":[" + y + "],\"input\":[]}", std::nullopt},
      {"{\"input\":\"text\"}", std::nullopt},
      {"{\"model\":\"m\"}", std::nullopt},
      {"{\"input\":[" + x + "]}", std::nullopt},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(withoutRejectedReasoning(body, "rs_y"), expected) << body;
}

TEST(ReasoningRepair, IdempotencyKeysAreDerivedFromTheSeed) {
  HeaderList headers;
  headers.add("Idempotency-Key", "key-1");
  headers.add("Idempotency-Key", "key-2");
  headers.add("X-Idempotency-Key", "");
  deriveIdempotencyKeys(headers, "reasoning-repair:rs_y");
  EXPECT_EQ(headers.values("Idempotency-Key"), std::vector<std::string>{foundation::sha256Hex("reasoning-repair:rs_y:key-1")});
  EXPECT_EQ(headers.values("X-Idempotency-Key"), std::vector<std::string>{""});
}

TEST(MediaRejection, RecognisesBothBudgetMessagesAndHasFixedRefusals) {
  auto refusal = [](const std::string& message) {
    return R"({"error":{"type":"invalid_request_error","code":"validation_error","message":")" + message + "\"}}";
  };
  EXPECT_TRUE(isMediaBudgetRefusal(refusal("media inputs exceed the encoded media budget after processing")));
  EXPECT_TRUE(isMediaBudgetRefusal(refusal("media inputs exceed the remaining encoded media budget after processing")));
  EXPECT_FALSE(isMediaBudgetRefusal(refusal("media inputs exceed the budget")));
  EXPECT_EQ(accountChangedRefusalBody().size(), 110u);
  EXPECT_EQ(recoveryExpiredRefusalBody().size(), 61u);
  EXPECT_EQ(summaryUnpreparedRefusalBody().size(), 139u);
}

}  // namespace
}  // namespace relay
