#include "app/feedback_telemetry/feedback/redaction/cookie_list_redaction.hpp"

#include <re2/re2.h>

#include "app/feedback_telemetry/feedback/redaction/json_string_fragment.hpp"
#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"
#include "app/feedback_telemetry/feedback/redaction/redaction_pattern.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern::redaction {

namespace {

std::string_view trimSpacesAndTabs(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "HTTP" followed by a word boundary as ICU sees it: combining marks belong to the letter before them,
// and any Unicode letter or digit continues the word. A boundary RE2 found next to a non-ASCII letter
// would end the cookie list early and leave later cookies unmasked.
bool beginsWithHttpWord(std::string_view text) {
  if (text.size() < 4 || !equalsIgnoringAsciiCase(text.substr(0, 4), "http")) return false;
  std::string_view rest = text.substr(4);
  while (!rest.empty()) {
    const auto next = foundation::text::decodeScalar(rest);
    if (!isMark(next.scalar)) return !foundation::text::isWordCharacter(next.scalar);
    rest.remove_prefix(next.length);
  }
  return true;
}

// A status line or a request, trace, status, error, duration or retry field: what follows the cookies.
bool endsCookieList(std::string_view trimmedSegment) {
  // Never destroyed, like the rules: redaction runs on the error-reporting worker while the process ends.
  static const IcuPattern& field =
      *new IcuPattern(R"((?i)^(?:request[_-]?id|trace[_-]?id|status|error|duration|retry)\s*[:=])");
  return beginsWithHttpWord(trimmedSegment) || RE2::PartialMatch(trimmedSegment, field.compiled());
}

// "name=value" keeps the name, the equals sign and the white space around it. The value is everything
// after that, also across a line break inside a decoded value (a line break must not let it through).
// A value that is already a mask stays, so a second pass changes nothing.
std::string maskCookie(std::string_view segment) {
  const std::size_t equals = segment.find('=');
  std::size_t valueStart = equals + 1;
  while (valueStart < segment.size()) {
    const auto next = foundation::text::decodeScalar(segment, valueStart);
    // Unicode White_Space, the set of ICU's \s.
    if (!foundation::text::isWhiteSpace(next.scalar)) break;
    valueStart += next.length;
  }
  if (beginsWithAnyMask(segment.substr(valueStart))) return std::string(segment);
  return std::string(segment.substr(0, valueStart)) + std::string(kRedactionMask);
}

std::string maskCookieList(std::string_view list) {
  std::string out;
  bool insideCookieList = true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t separator = list.find(';', start);
    const std::string_view segment =
        list.substr(start, separator == std::string_view::npos ? std::string_view::npos : separator - start);
    if (start > 0) out += ';';
    const std::string_view trimmed = trimSpacesAndTabs(segment);
    if (!insideCookieList || trimmed.empty() || equalsIgnoringAsciiCase(trimmed, "secure") ||
        equalsIgnoringAsciiCase(trimmed, "httponly")) {
      out += segment;
    } else if (endsCookieList(trimmed)) {
      out += segment;
      insideCookieList = false;
    } else if (segment.find('=') != std::string_view::npos) {
      // A segment that begins with "=" has no name: it stays as it is.
      out += segment.front() == '=' ? std::string(segment) : maskCookie(segment);
    } else {
      out += segment;
      insideCookieList = false;
    }
    if (separator == std::string_view::npos) return out;
    start = separator + 1;
  }
}

// The value without its opening quote and, when it has one, its closing quote. A run that only begins
// with a quote keeps its last character: it is part of the value, and dropping it would cut a mask short
// for the next pass to mask again, round after round.
std::string_view withoutQuotes(std::string_view value) {
  const char quote = value.front();
  value.remove_prefix(1);
  if (!value.empty() && value.back() == quote) value.remove_suffix(1);
  return value;
}

}  // namespace

std::string redactCookieHeaderValue(std::string_view value) {
  const char quote = value.empty() ? '\0' : value.front();
  std::string storage;
  std::string_view unwrapped = value;
  if (quote == '"') {
    unwrapped = decodeJsonStringFragment(value, storage).value_or(withoutQuotes(value));
  } else if (quote == '\'') {
    unwrapped = withoutQuotes(value);
  }
  const std::string masked = maskCookieList(unwrapped);
  if (quote == '"') return encodeJsonStringFragment(masked);
  if (quote == '\'') return "'" + masked + "'";
  return masked;
}

}  // namespace wayfern::redaction
