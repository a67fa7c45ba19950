#pragma once
// The identity of one "run_browser" tool call: the agent thread, turn and call it belongs to, the MCP
// progress token, and the browser session derived from the thread, so that state kept across the calls
// of one thread can be tied to it.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"
#include "foundation/values/typed_id.hpp"

namespace browser_provider {

// The identifier a validation failure is about; its text forms are the case names.
FOUNDATION_NAMED_ENUM(BrowserProgramToolCallContextField, threadID, turnID, callID);

struct BrowserProgramToolCallContextByteLimit {
  BrowserProgramToolCallContextField field = BrowserProgramToolCallContextField::threadID;
  std::int64_t maximum = 0;
  std::int64_t actual = 0;  // the identifier's UTF-8 byte count
  friend bool operator==(const BrowserProgramToolCallContextByteLimit&,
                         const BrowserProgramToolCallContextByteLimit&) = default;
};

#define BROWSER_PROGRAM_TOOL_CALL_CONTEXT_VALIDATION_FAILURE_CASES                             \
  ((identifierEmpty, BrowserProgramToolCallContextField))(                                     \
      (identifierContainsControlCharacter, BrowserProgramToolCallContextField))(               \
      (identifierByteLimitExceeded, BrowserProgramToolCallContextByteLimit,                    \
       ((BrowserProgramToolCallContextField, field))((std::int64_t, maximum))((std::int64_t, actual))))( \
      (threadIdentityMismatch))

class BrowserProgramToolCallContextValidationFailure {
 public:
  using Payload = std::variant<std::monostate, BrowserProgramToolCallContextField, BrowserProgramToolCallContextByteLimit>;
  FOUNDATION_FAILURE_CASES(BrowserProgramToolCallContextValidationFailure,
                           BROWSER_PROGRAM_TOOL_CALL_CONTEXT_VALIDATION_FAILURE_CASES);
};

// "corvane_talvo_" and the first 12 bytes of the SHA-256 of the thread identifier in lower-case hex:
// equal for every call of one thread. Only makeBrowserSessionID makes one.
class BrowserSessionID : public foundation::CheckedID<BrowserSessionID, std::string> {
  friend BrowserSessionID makeBrowserSessionID(std::string_view threadID);
  using CheckedID::CheckedID;
};

BrowserSessionID makeBrowserSessionID(std::string_view threadID);

inline constexpr std::size_t kMaximumThreadIDBytes = 256;
inline constexpr std::size_t kMaximumTurnIDBytes = 256;
inline constexpr std::size_t kMaximumCallIDBytes = 512;
inline constexpr std::uint64_t kMaximumProgressToken = 9'223'372'036'854'775'807ULL;

// What the server read from a call's "_meta" before any rule is applied.
struct BrowserProgramToolCallIdentity {
  std::string threadID;
  std::string turnID;
  std::string callID;
  std::uint64_t progressToken = 0;
  // The thread and session identifiers of the turn metadata: both must equal `threadID`.
  std::string metadataThreadID;
  std::string metadataSessionID;
};

struct BrowserProgramToolCallContext {
  std::string threadID;
  std::string turnID;
  std::string callID;
  std::uint64_t progressToken = 0;  // carried, never used to send progress
  BrowserSessionID browserSessionID;

  // The rules in order (thread, turn and call identifiers, then the thread identity); the first
  // failure ends the building.
  static std::expected<BrowserProgramToolCallContext, BrowserProgramToolCallContextValidationFailure> make(
      BrowserProgramToolCallIdentity identity);

  // Accepts a non-empty text of at most `maximumBytes` UTF-8 bytes without Cc or Cf scalars, unchanged.
  // The byte limit is judged before the characters.
  static std::expected<void, BrowserProgramToolCallContextValidationFailure> validateIdentifier(
      std::string_view text, BrowserProgramToolCallContextField field, std::size_t maximumBytes);

  friend bool operator==(const BrowserProgramToolCallContext&, const BrowserProgramToolCallContext&) = default;
};

}  // namespace browser_provider
