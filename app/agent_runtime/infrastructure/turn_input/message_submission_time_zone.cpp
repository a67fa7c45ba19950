#include "app/agent_runtime/infrastructure/turn_input/message_submission_time_zone.hpp"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

#include "foundation/contract/contract_violation.hpp"
#include "platform/system_information.hpp"

namespace wayfern {

namespace {

constexpr std::string_view kFallbackIdentifier = "UTC";
// Database identifiers are short; longer texts from outside are refused before ICU sees them.
constexpr std::size_t kMaximumIdentifierLength = 255;

bool isDatabaseZone(const icu::UnicodeString& identifier) {
  icu::UnicodeString canonical;
  UBool isSystemID = false;
  UErrorCode status = U_ZERO_ERROR;
  icu::TimeZone::getCanonicalID(identifier, canonical, isSystemID, status);
  return U_SUCCESS(status) && isSystemID;
}

}  // namespace

MessageSubmissionTimeZone MessageSubmissionTimeZone::current() {
  // A zone the database does not know ("Etc/Unknown" among them) gives the fallback.
  return named(platform::currentTimeZoneIdentifier())
      .value_or(MessageSubmissionTimeZone(std::string(kFallbackIdentifier)));
}

std::optional<MessageSubmissionTimeZone> MessageSubmissionTimeZone::named(std::string_view identifier) {
  if (identifier.empty() || identifier.size() > kMaximumIdentifierLength) return std::nullopt;
  const auto text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(identifier.data(), static_cast<int32_t>(identifier.size())));
  if (!isDatabaseZone(text)) return std::nullopt;
  return MessageSubmissionTimeZone(std::string(identifier));
}

std::chrono::minutes MessageSubmissionTimeZone::offsetAt(std::chrono::system_clock::time_point instant) const {
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier_)));
  const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(instant).time_since_epoch().count();
  int32_t rawOffset = 0;
  int32_t daylightOffset = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone->getOffset(static_cast<UDate>(milliseconds), false, rawOffset, daylightOffset, status);
  // Every instance holds a zone the database knows, whose offsets ICU always has.
  if (U_FAILURE(status)) foundation::contractViolation("ICU has no offsets for a known time zone");
  return std::chrono::duration_cast<std::chrono::minutes>(std::chrono::milliseconds(rawOffset + daylightOffset));
}

}  // namespace wayfern
