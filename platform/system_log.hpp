#pragma once
// The system log: one line a call, to syslog (which the journal collects). Lines may carry text from
// outside the process, such as a field name from the page, so control characters are escaped first
// and no call can write more than one line or forge the start of another.
#include <string>
#include <string_view>

namespace platform {

class SystemLog {
 public:
  virtual ~SystemLog() = default;

  void write(std::string_view line);

  // The log of this process.
  static SystemLog& process();

 protected:
  // Receives the line with its control characters escaped.
  virtual void writeEscapedLine(const std::string& line) = 0;
};

// Line feed, carriage return and tab become "\n", "\r" and "\t"; every other control character
// (C0, DEL, C1) and the line and paragraph separators become "\u{XXXX}"; a byte that is no part of
// valid UTF-8 becomes U+FFFD. Everything else stays as it is.
std::string escapeControlCharacters(std::string_view text);

}  // namespace platform
