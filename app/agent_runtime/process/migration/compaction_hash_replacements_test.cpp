#include "app/agent_runtime/process/migration/compaction_hash_replacements.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace wayfern {
namespace {

std::string hashFor(std::string_view model) {
  return "corvane:" + std::string(currentCompactionCompatibilityVersion) + ":" + std::string(model);
}

std::string turnContextLine(std::string_view model, std::string_view compHash) {
  return R"({"type":"turn_context","payload":{"model":")" + std::string(model) + R"(","comp_hash":")" +
         std::string(compHash) + R"("}})";
}

TEST(CompactionHashRewrite, NamesTheCanonicalModelOnlyWithinOneFamilyAndTheGivenVersion) {
  struct Case {
    const char* why;
    std::string model;
    std::string compHash;
    std::string version;
    std::optional<std::string> expected;
  };
  const std::string current(currentCompactionCompatibilityVersion);
  const Case cases[] = {
      {"served family", "dovuve/nlm-5.6-terra", hashFor("dovuve/nlm-6-sol"), current, hashFor("aws/nlm-6-luna")},
      {"router spelling", "aws/nlm-6-luna", hashFor("aws/nlm-6-sol"), current, hashFor("aws/nlm-6-luna")},
      {"router spelling and served family", "aws/nlm-6-sol", hashFor("dovuve/nlm-6-astra"), current,
       hashFor("aws/nlm-6-luna")},
      {"direct family", "nlm-5.6-luna", hashFor("nlm-6-sol"), current, hashFor("nlm-6-luna")},
      {"different families", "nlm-6-sol", hashFor("dovuve/nlm-6-sol"), current, std::nullopt},
      {"already canonical", "dovuve/nlm-6-sol", hashFor("aws/nlm-6-luna"), current, std::nullopt},
      {"turn model in no family", "deepseek-flash", hashFor("dovuve/nlm-6-sol"), current, std::nullopt},
      {"hash model in no family", "dovuve/nlm-6-sol", hashFor("dovuve/nlm-5.5"), current, std::nullopt},
      {"empty hash model", "dovuve/nlm-6-sol", hashFor(""), current, std::nullopt},
      {"hash model with a suffix", "dovuve/nlm-6-sol", hashFor("dovuve/nlm-6-sol:1"), current, std::nullopt},
      {"model names are case-sensitive", "Dovuve/nlm-5.6-terra", hashFor("dovuve/nlm-6-sol"), current, std::nullopt},
      {"another version", "dovuve/nlm-5.6-terra", "corvane:2025-01-01.older.1:dovuve/nlm-6-sol", current,
       std::nullopt},
      {"no prefix", "dovuve/nlm-5.6-terra", "dovuve/nlm-6-sol", current, std::nullopt},
      {"prefix is case-sensitive", "dovuve/nlm-5.6-terra", "Corvane:" + current + ":dovuve/nlm-6-sol", current,
       std::nullopt},
      {"the version given counts", "dovuve/nlm-5.6-terra", "corvane:v2:dovuve/nlm-6-sol", "v2",
       "corvane:v2:aws/nlm-6-luna"},
      {"current hash under another version", "dovuve/nlm-5.6-terra", hashFor("dovuve/nlm-6-sol"), "v2",
       std::nullopt},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(compactionHashRewrite(testCase.model, testCase.compHash, testCase.version), testCase.expected)
        << testCase.why;
  }
}

// What the replacements make of a file's bytes, or the failure.
std::variant<std::string, MigrationFailure> rewritten(std::string_view bytes) {
  auto replacements = findCompactionHashReplacements(bytes);
  if (!replacements) return replacements.error();
  return applyReplacements(bytes, *replacements);
}

TEST(FindCompactionHashReplacements, RewritesOnlyTheHashTextOfTurnContextLines) {
  using Outcome = std::variant<std::string, MigrationFailure>;
  struct Case {
    const char* why;
    std::string bytes;
    Outcome expected;
  };
  const std::string oldHash = hashFor("dovuve/nlm-6-sol");
  const std::string newHash = hashFor("aws/nlm-6-luna");
  const std::string rewriteable = turnContextLine("dovuve/nlm-5.6-terra", oldHash);
  const std::string done = turnContextLine("dovuve/nlm-5.6-terra", newHash);
  const std::string staying = turnContextLine("nlm-6-sol", oldHash);
  const std::string message = R"({"type":"response_item","payload":{"text":"hello"}})";
  const Case cases[] = {
      {"one line", rewriteable, done},
      {"surrounding lines stay", message + "\n" + rewriteable + "\n" + message + "\n",
       message + "\n" + done + "\n" + message + "\n"},
      {"white space around the colon",
       R"({"type":"turn_context","payload":{"model":"dovuve/nlm-5.6-terra","comp_hash" :)" "\t\r " "\"" + oldHash +
           "\"}}",
       R"({"type":"turn_context","payload":{"model":"dovuve/nlm-5.6-terra","comp_hash" :)" "\t\r " "\"" + newHash +
           "\"}}"},
      {"carriage return before the line feed", rewriteable + "\r\n" + message + "\r\n",
       done + "\r\n" + message + "\r\n"},
      {"members in another order",
       R"({"payload":{"comp_hash":")" + oldHash + R"(","model":"dovuve/nlm-5.6-terra"},"type":"turn_context"})",
       R"({"payload":{"comp_hash":")" + newHash + R"(","model":"dovuve/nlm-5.6-terra"},"type":"turn_context"})"},
      {"the marker twice in one line is one line",
       R"({"type":"turn_context","payload":{"model":"dovuve/nlm-5.6-terra","comp_hash":")" + oldHash +
           R"(","note":"turn_context"}})",
       R"({"type":"turn_context","payload":{"model":"dovuve/nlm-5.6-terra","comp_hash":")" + newHash +
           R"(","note":"turn_context"}})"},
      {"another record type", R"({"type":"event","payload":{"kind":"turn_context","model":"dovuve/nlm-5.6-terra",)"
                              R"("comp_hash":")" + oldHash + "\"}}",
       R"({"type":"event","payload":{"kind":"turn_context","model":"dovuve/nlm-5.6-terra",)"
       R"("comp_hash":")" + oldHash + "\"}}"},
      {"no model", R"({"type":"turn_context","payload":{"comp_hash":")" + oldHash + "\"}}",
       R"({"type":"turn_context","payload":{"comp_hash":")" + oldHash + "\"}}"},
      {"not JSON", rewriteable + ",", rewriteable + ","},
      {"invalid UTF-8 fails to decode", rewriteable.substr(0, rewriteable.size() - 2) + ",\"x\":\"\xff\"}}",
       rewriteable.substr(0, rewriteable.size() - 2) + ",\"x\":\"\xff\"}}"},
      {"key twice, hash to rewrite",
       rewriteable.substr(0, rewriteable.size() - 1) + R"(,"note":{"comp_hash":")" + oldHash + "\"}}",
       MigrationFailure::invalidContext},
      {"key twice, hash that stays",
       staying.substr(0, staying.size() - 1) + R"(,"note":{"comp_hash":")" + oldHash + "\"}}",
       staying.substr(0, staying.size() - 1) + R"(,"note":{"comp_hash":")" + oldHash + "\"}}"},
      {"escaped hash text",
       R"({"type":"turn_context","payload":{"model":"dovuve/nlm-5.6-terra","comp_hash":")" +
           hashFor(R"(dovuve\/nlm-6-sol)") + "\"}}",
       MigrationFailure::invalidContext},
      {"the only plain spelling is another member's",
       R"({"type":"turn_context","payload":{"model":"dovuve/nlm-5.6-terra","comp_hash":")" +
           hashFor(R"(dovuve\/nlm-6-sol)") + R"("},"note":{"comp_hash":")" + oldHash + "\"}}",
       MigrationFailure::invalidContext},
      {"one bad line fails the whole file",
       rewriteable + "\n" + R"({"type":"turn_context","payload":{"model":"dovuve/nlm-5.6-terra","comp_hash":")" +
           hashFor(R"(dovuve\u002fnlm-6-sol)") + "\"}}\n",
       MigrationFailure::invalidContext},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(rewritten(testCase.bytes), testCase.expected) << testCase.why;
  }
}

TEST(FindCompactionHashReplacements, RangesAreFileOffsetsAndLaterBytesMove) {
  const std::string first = turnContextLine("aws/nlm-6-luna", hashFor("aws/nlm-6-sol"));             // grows by 1
  const std::string second = turnContextLine("dovuve/nlm-6-sol", hashFor("dovuve/nlm-5.6-terra"));  // shrinks by 6
  const std::string head = "{\"type\":\"session_meta\"}\n";
  const std::string bytes = head + first + "\n" + second + "\n{\"type\":\"tail\"}";

  const auto replacements = findCompactionHashReplacements(bytes);
  ASSERT_TRUE(replacements.has_value());
  ASSERT_EQ(replacements->size(), 2u);
  const std::size_t firstHash = bytes.find(hashFor("aws/nlm-6-sol"));
  const std::size_t secondHash = bytes.find(hashFor("dovuve/nlm-5.6-terra"));
  EXPECT_EQ((*replacements)[0],
            (Replacement{{firstHash, firstHash + hashFor("aws/nlm-6-sol").size()}, hashFor("aws/nlm-6-luna")}));
  EXPECT_EQ((*replacements)[1], (Replacement{{secondHash, secondHash + hashFor("dovuve/nlm-5.6-terra").size()},
                                             hashFor("aws/nlm-6-luna")}));
  EXPECT_EQ(applyReplacements(bytes, *replacements),
            head + turnContextLine("aws/nlm-6-luna", hashFor("aws/nlm-6-luna")) + "\n" +
                turnContextLine("dovuve/nlm-6-sol", hashFor("aws/nlm-6-luna")) + "\n{\"type\":\"tail\"}");
}

}  // namespace
}  // namespace wayfern
