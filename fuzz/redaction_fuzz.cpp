// Arbitrary bytes through the redaction filter in both modes. Any input must give valid UTF-8, never a
// crash or a hang; redacting the result again must change nothing; the shortcuts that skip rules must
// not change the result; and the scan for JSON string literals must find what the rules' pattern finds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"
#include "app/feedback_telemetry/feedback/redaction/redaction_shortcuts.hpp"
#include "app/feedback_telemetry/feedback/redaction/testing/json_string_literal_test_support.hpp"
#include "foundation/text/utf8.hpp"

namespace {

[[noreturn]] void violated(const char* property, bool secretsOnly, std::string_view input, std::string_view output) {
  std::fprintf(stderr, "%s (%s)\ninput:  %.*s\noutput: %.*s\n", property, secretsOnly ? "secrets only" : "full",
               static_cast<int>(input.size()), input.data(), static_cast<int>(output.size()), output.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const bool secretsOnly : {true, false}) {
    const std::string once = wayfern::redactSensitiveText(input, secretsOnly);
    if (!foundation::text::isValidUTF8(once)) violated("output is not valid UTF-8", secretsOnly, input, once);
    const std::string twice = wayfern::redactSensitiveText(once, secretsOnly);
    if (twice != once) violated("a second redaction changed the output", secretsOnly, once, twice);
    const std::string plain =
        wayfern::redaction::redactSensitiveText(input, secretsOnly, wayfern::redaction::Shortcuts::none);
    if (plain != once) violated("the shortcuts changed the output", secretsOnly, input, once + "\nplain:  " + plain);
  }
  const std::string valid = foundation::text::replacingInvalidUTF8(input);
  if (wayfern::testing::jsonStringLiteralsByScan(valid) != wayfern::testing::jsonStringLiteralsByPattern(valid)) {
    violated("the literal scan and the literal pattern disagree", true, valid, "");
  }
  return 0;
}
