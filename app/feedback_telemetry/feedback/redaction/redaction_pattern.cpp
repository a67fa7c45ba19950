#include "app/feedback_telemetry/feedback/redaction/redaction_pattern.hpp"

#include <re2/re2.h>
#include <re2/set.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <string>

#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern::redaction {

namespace {

// Unicode White_Space.
constexpr std::string_view kWhiteSpaceSet =
    R"(\t\n\x{0B}\f\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000})";
// Any character but ICU's line terminators.
constexpr std::string_view kDot = R"([^\n\x{0B}\f\r\x{85}\x{2028}\x{2029}])";

std::string translate(std::string_view icuPattern) {
  std::string out;
  bool inClass = false;
  for (std::size_t index = 0; index < icuPattern.size(); ++index) {
    const char character = icuPattern[index];
    if (character == '\\' && index + 1 < icuPattern.size()) {
      const char escaped = icuPattern[++index];
      if (escaped == 's') {
        out += inClass ? std::string(kWhiteSpaceSet) : "[" + std::string(kWhiteSpaceSet) + "]";
      } else {
        out += character;
        out += escaped;
      }
      continue;
    }
    if (character == '.' && !inClass) {
      out += kDot;
      continue;
    }
    if (character == '[') inClass = true;
    if (character == ']') inClass = false;
    out += character;
  }
  return out;
}

[[noreturn]] void doesNotCompile(std::string_view icuPattern, const std::string& error) {
  foundation::contractViolation("redaction pattern " + std::string(icuPattern) + " does not compile: " + error);
}

RE2::Options patternOptions() {
  RE2::Options options;
  options.set_log_errors(false);
  return options;
}

char lowerAscii(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

}  // namespace

IcuPattern::IcuPattern(std::string_view icuPattern)
    : compiled_(std::make_unique<const re2::RE2>(translate(icuPattern), patternOptions())) {
  if (!compiled_->ok()) doesNotCompile(icuPattern, compiled_->error());
}

IcuPattern::IcuPattern(IcuPattern&&) noexcept = default;
IcuPattern::~IcuPattern() = default;

struct PatternSet::Compiled {
  RE2::Set set{patternOptions(), RE2::UNANCHORED};
};

PatternSet::PatternSet(const std::vector<const IcuPattern*>& patterns) {
  // The answer is a 32-bit mask with a bit for each pattern.
  if (patterns.size() >= 32) foundation::contractViolation("a redaction pattern set of 32 or more patterns");
  all_ = (std::uint32_t{1} << patterns.size()) - 1;
  auto compiled = std::make_unique<Compiled>();
  for (const IcuPattern* pattern : patterns) {
    // The patterns come translated already, so they parse as they did on their own.
    std::string error;
    if (compiled->set.Add(pattern->compiled().pattern(), &error) < 0) doesNotCompile(pattern->compiled().pattern(), error);
  }
  if (!compiled->set.Compile()) doesNotCompile("(the set of redaction patterns)", "out of memory");
  compiled_ = std::move(compiled);
}

PatternSet::PatternSet(PatternSet&&) noexcept = default;
PatternSet::~PatternSet() = default;

std::uint32_t PatternSet::matching(std::string_view text) const {
  std::vector<int> indices;
  RE2::Set::ErrorInfo error{RE2::Set::kNoError};
  if (!compiled_->set.Match(re2::StringPiece(text.data(), text.size()), &indices, &error)) {
    return error.kind == RE2::Set::kNoError ? 0 : all_;
  }
  std::uint32_t bits = 0;
  for (const int index : indices) bits |= std::uint32_t{1} << index;
  return bits;
}

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lowerCase) {
  return std::equal(text.begin(), text.end(), lowerCase.begin(), lowerCase.end(),
                    [](char character, char lower) { return lowerAscii(character) == lower; });
}

bool beginsWithAnyMask(std::string_view text) {
  return text.starts_with(kRedactionMask) || text.starts_with(kRedactionCredentialMask) ||
         text.starts_with(kRedactionEmailMask);
}

bool isMark(char32_t scalar) { return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_M_MASK) != 0; }

bool findFrom(std::string_view text, std::size_t position, const re2::RE2& pattern, Found& found) {
  std::array<re2::StringPiece, 3> pieces;
  const int count = 1 + pattern.NumberOfCapturingGroups();
  if (!pattern.Match(re2::StringPiece(text.data(), text.size()), position, text.size(), RE2::UNANCHORED,
                     pieces.data(), count)) {
    return false;
  }
  found.text = text;
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    const auto& piece = pieces[index];
    found.groups[index] = piece.data() ? std::string_view(piece.data(), piece.size()) : std::string_view(pieces[0].data(), 0);
  }
  return true;
}

}  // namespace wayfern::redaction
