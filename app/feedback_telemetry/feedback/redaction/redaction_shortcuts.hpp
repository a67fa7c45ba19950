#pragma once
// Redaction with or without the shortcuts that skip a rule where it provably matches nothing. Both give
// the same text; the plain form is what the fast one is checked against.
#include <string>
#include <string_view>

namespace wayfern::redaction {

enum class Shortcuts {
  taken,  // a rule runs only over a text that one scan for all rules found it in
  none,   // every rule runs over every text
};

std::string redactSensitiveText(std::string_view text, bool secretsOnly, Shortcuts shortcuts);

}  // namespace wayfern::redaction
