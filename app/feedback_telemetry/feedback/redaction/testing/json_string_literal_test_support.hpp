#pragma once
// For the test and the fuzz target of the literal scan: every JSON string literal of a text from left to
// right, found by the scan and by the pattern the redaction rules write for a literal, searched by RE2.
#include <string_view>
#include <vector>

#include "app/feedback_telemetry/feedback/redaction/json_string_fragment.hpp"
#include "app/feedback_telemetry/feedback/redaction/redaction_pattern.hpp"

namespace wayfern::testing {

inline std::vector<std::string_view> jsonStringLiteralsByScan(std::string_view text) {
  std::vector<std::string_view> literals;
  std::size_t position = 0;
  while (const auto literal = redaction::findJsonStringLiteral(text, position)) {
    literals.push_back(*literal);
    position = static_cast<std::size_t>(literal->data() - text.data()) + literal->size();
  }
  return literals;
}

inline std::vector<std::string_view> jsonStringLiteralsByPattern(std::string_view text) {
  static const redaction::IcuPattern pattern(R"("(?:\\.|[^"\\])*")");
  std::vector<std::string_view> literals;
  redaction::Found found{text, {}};
  std::size_t position = 0;
  while (position < text.size() && redaction::findFrom(text, position, pattern.compiled(), found)) {
    literals.push_back(found.group(0));
    position = static_cast<std::size_t>(found.group(0).data() - text.data()) + found.group(0).size();
  }
  return literals;
}

}  // namespace wayfern::testing
