#include "stand_ins/app_server/reply_words.hpp"

#include <algorithm>

#include "foundation/text/utf8.hpp"

namespace stand_in {
namespace {

bool isWordByte(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value >= 0x80 || (value >= '0' && value <= '9') || (value >= 'a' && value <= 'z') || (value >= 'A' && value <= 'Z');
}

bool isWhiteSpace(char byte) { return byte == ' ' || byte == '\n' || byte == '\t' || byte == '\r'; }

std::vector<std::string> wordsOf(std::string_view message) {
  std::vector<std::string> words;
  const std::string lowered = foundation::text::lowercased(message);
  for (std::size_t start = 0; start < lowered.size();) {
    const auto begin = std::find_if(lowered.begin() + static_cast<std::ptrdiff_t>(start), lowered.end(), isWordByte);
    const auto end = std::find_if_not(begin, lowered.end(), isWordByte);
    if (begin != end) words.emplace_back(begin, end);
    start = static_cast<std::size_t>(end - lowered.begin());
  }
  return words;
}

}  // namespace

const ConversationReply* replyNamedBy(const std::vector<ConversationReply>& replies, std::string_view message) {
  const std::vector<std::string> words = wordsOf(message);
  for (const ConversationReply& reply : replies) {
    const bool named = std::ranges::any_of(reply.words, [&](const std::string& wanted) {
      return std::ranges::any_of(words, [&](const std::string& word) { return word.starts_with(wanted); });
    });
    if (named) return &reply;
  }
  return nullptr;
}

std::vector<std::string> wordPieces(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && isWhiteSpace(text[end])) ++end;
    while (end < text.size() && !isWhiteSpace(text[end])) ++end;
    while (end < text.size() && isWhiteSpace(text[end])) ++end;
    pieces.emplace_back(text.substr(start, end - start));
    start = end;
  }
  return pieces;
}

}  // namespace stand_in
