#pragma once
// The words of a reply: which of a conversation's replies a message asks for, and a reply's text cut
// into the pieces it streams in.
#include <string>
#include <string_view>
#include <vector>

#include "stand_ins/app_server/scenario.hpp"

namespace stand_in {

// The first reply with a word that begins a word of `message` (letters and digits, compared in lower
// case; bytes beyond ASCII count as letters); none when the message names no reply.
const ConversationReply* replyNamedBy(const std::vector<ConversationReply>& replies, std::string_view message);

// `text` cut after each word and the white space that follows it; the pieces join to `text` exactly.
std::vector<std::string> wordPieces(std::string_view text);

}  // namespace stand_in
