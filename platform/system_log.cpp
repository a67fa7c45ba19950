#include "platform/system_log.hpp"

#include <syslog.h>

#include <cstdio>

#include "foundation/text/utf8.hpp"

namespace platform {
namespace {

class ProcessSystemLog final : public SystemLog {
 protected:
  void writeEscapedLine(const std::string& line) override { ::syslog(LOG_NOTICE, "%s", line.c_str()); }
};

bool needsEscape(char32_t scalar) {
  return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F) || scalar == 0x2028 || scalar == 0x2029;
}

}  // namespace

void SystemLog::write(std::string_view line) { writeEscapedLine(escapeControlCharacters(line)); }

SystemLog& SystemLog::process() {
  static ProcessSystemLog log;
  return log;
}

std::string escapeControlCharacters(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char32_t scalar : foundation::text::scalars(text)) {
    if (!needsEscape(scalar)) {
      foundation::text::appendUTF8(escaped, scalar);
    } else if (scalar == U'\n') {
      escaped += "\\n";
    } else if (scalar == U'\r') {
      escaped += "\\r";
    } else if (scalar == U'\t') {
      escaped += "\\t";
    } else {
      char code[16];
      std::snprintf(code, sizeof code, "\\u{%04X}", static_cast<unsigned>(scalar));
      escaped += code;
    }
  }
  return escaped;
}

}  // namespace platform
