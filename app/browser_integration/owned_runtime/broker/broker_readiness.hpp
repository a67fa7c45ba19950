#pragma once
// The broker child's readiness announcement on its standard output: exactly one line,
// {"kind":"broker-ready","version":1,"brokerGeneration":"<generation>"} in any member order, at most
// 4,096 bytes with its newline, and nothing after it.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace wayfern {

inline constexpr std::size_t kBrokerReadinessMaximumBytes = 4'096;

class BrokerReadinessLine {
 public:
  enum class Progress { incomplete, complete, invalid };

  // Takes the next bytes read. `complete` once the buffer ends with the first newline; `invalid` when
  // it holds more than the limit, or more than the one line.
  Progress append(std::span<const char> bytes);
  const std::string& text() const { return buffer_; }

 private:
  std::string buffer_;
};

// Whether the whole line, its newline included, announces readiness of exactly `generation`
// (compared byte for byte).
bool isBrokerReadiness(std::string_view line, std::string_view generation);

}  // namespace wayfern
