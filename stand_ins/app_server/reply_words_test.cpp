#include "stand_ins/app_server/reply_words.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stand_in {
namespace {

TEST(ReplyWords, AMessageAsksForTheFirstReplyWithAWordThatBeginsOneOfItsWords) {
  const std::vector<ConversationReply> replies{{{"long", "story"}, "L", {}, std::nullopt, std::nullopt, std::nullopt},
                                               {{"markdown"}, "M", {}, std::nullopt, std::nullopt, std::nullopt},
                                               {{"edit"}, "E", {}, std::nullopt, std::nullopt, std::nullopt}};
  const struct {
    std::string message;
    std::string chosen;  // empty: none
  } cases[] = {
      {"Tell me a LONG story", "L"},  {"Markdown, please", "M"}, {"editing the notes", "E"},
      {"edit a long file", "L"},      {"storytelling", "L"},     {"Hello", ""},
      {"come along", ""},             {"", ""},                  {"Écrire: edit!", "E"},
  };
  for (const auto& [message, chosen] : cases) {
    const ConversationReply* reply = replyNamedBy(replies, message);
    EXPECT_EQ(reply ? reply->text : "", chosen) << message;
  }
}

TEST(ReplyWords, ATextIsCutAfterEachWordAndTheSpaceThatFollowsIt) {
  const struct {
    std::string text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"one two", {"one ", "two"}},
      {"  lead  and\n\ntrail \n", {"  lead  ", "and\n\n", "trail \n"}},
      {"```\ncode\n```", {"```\n", "code\n", "```"}},
      {"", {}},
  };
  for (const auto& [text, pieces] : cases) EXPECT_EQ(wordPieces(text), pieces) << text;
}

}  // namespace
}  // namespace stand_in
