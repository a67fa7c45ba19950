#pragma once
// Repair of a request the maker refused because one encrypted reasoning item of its input could not be
// verified: the item's id is read from the refusal, the item is cut out of the body byte-exactly and
// the idempotency keys are derived anew for the resend.
#include <optional>
#include <string>
#include <string_view>

#include "relay/routing/header_list.hpp"

namespace relay {

// "rs_" followed by ASCII letters and digits, with "_" or "-" allowed inside but not at either end.
bool validReasoningID(std::string_view id);
// The rejected item's id of an "invalid_encrypted_content" refusal body; empty when the body is no such refusal.
std::string rejectedReasoningID(std::string_view body);
// The body without the input element of that id (the comma that separated it goes too); every other
// byte stays. Nothing when the item cannot be cut out cleanly.
std::optional<std::string> withoutRejectedReasoning(std::string_view body, std::string_view id);
// Replaces a non-empty "Idempotency-Key" and "X-Idempotency-Key" by the SHA-256 hex of seed ":" key.
void deriveIdempotencyKeys(HeaderList& headers, std::string_view seed);

}  // namespace relay
