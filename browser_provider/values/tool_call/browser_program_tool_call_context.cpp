#include "browser_provider/values/tool_call/browser_program_tool_call_context.hpp"

#include <span>
#include <utility>

#include "foundation/crypto/sha256.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

FOUNDATION_DEFINE_FAILURE_CASES(BrowserProgramToolCallContextValidationFailure,
                                BROWSER_PROGRAM_TOOL_CALL_CONTEXT_VALIDATION_FAILURE_CASES);

namespace {

constexpr std::string_view kSessionPrefix = "corvane_talvo_";
constexpr std::size_t kSessionDigestBytes = 12;

}  // namespace

BrowserSessionID makeBrowserSessionID(std::string_view threadID) {
  const foundation::Sha256Digest digest = foundation::sha256(threadID);
  std::string text(kSessionPrefix);
  text += foundation::lowercaseHex(std::span(digest).first(kSessionDigestBytes));
  return BrowserSessionID(std::move(text));
}

std::expected<void, BrowserProgramToolCallContextValidationFailure> BrowserProgramToolCallContext::validateIdentifier(
    std::string_view text, BrowserProgramToolCallContextField field, std::size_t maximumBytes) {
  using Failure = BrowserProgramToolCallContextValidationFailure;
  if (text.empty()) return std::unexpected(Failure::identifierEmpty(field));
  if (text.size() > maximumBytes) {
    return std::unexpected(Failure::identifierByteLimitExceeded(field, static_cast<std::int64_t>(maximumBytes),
                                                                static_cast<std::int64_t>(text.size())));
  }
  if (foundation::text::containsControlOrFormat(text)) {
    return std::unexpected(Failure::identifierContainsControlCharacter(field));
  }
  return {};
}

std::expected<BrowserProgramToolCallContext, BrowserProgramToolCallContextValidationFailure>
BrowserProgramToolCallContext::make(BrowserProgramToolCallIdentity identity) {
  using Field = BrowserProgramToolCallContextField;
  const std::pair<std::string_view, std::pair<Field, std::size_t>> identifiers[] = {
      {identity.threadID, {Field::threadID, kMaximumThreadIDBytes}},
      {identity.turnID, {Field::turnID, kMaximumTurnIDBytes}},
      {identity.callID, {Field::callID, kMaximumCallIDBytes}},
  };
  for (const auto& [text, rule] : identifiers) {
    if (auto valid = validateIdentifier(text, rule.first, rule.second); !valid) return std::unexpected(valid.error());
  }
  if (identity.metadataThreadID != identity.threadID || identity.metadataSessionID != identity.threadID) {
    return std::unexpected(BrowserProgramToolCallContextValidationFailure::threadIdentityMismatch());
  }
  BrowserSessionID session = makeBrowserSessionID(identity.threadID);
  return BrowserProgramToolCallContext{std::move(identity.threadID), std::move(identity.turnID),
                                       std::move(identity.callID), identity.progressToken, std::move(session)};
}

}  // namespace browser_provider
