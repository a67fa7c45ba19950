#include "app/feedback_telemetry/updates/update_version_comparison.hpp"

#include <cstddef>

namespace wayfern {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view nextRun(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  const bool digits = isDigit(text[at]);
  while (at < text.size() && isDigit(text[at]) == digits) ++at;
  return text.substr(start, at - start);
}

std::string_view withoutLeadingZeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

VersionOrder compareRuns(std::string_view a, std::string_view b) {
  const bool aDigits = isDigit(a.front());
  const bool bDigits = isDigit(b.front());
  if (aDigits != bDigits) return aDigits ? VersionOrder::ascending : VersionOrder::descending;
  if (aDigits) {
    a = withoutLeadingZeros(a);
    b = withoutLeadingZeros(b);
    if (a.size() != b.size()) return a.size() < b.size() ? VersionOrder::ascending : VersionOrder::descending;
  }
  const int order = a.compare(b);
  return order < 0 ? VersionOrder::ascending : order > 0 ? VersionOrder::descending : VersionOrder::same;
}

bool remainderCounts(std::string_view rest) {
  for (char c : rest)
    if (isDigit(c) && c != '0') return true;
  return false;
}

}  // namespace

VersionOrder compareVersions(std::string_view a, std::string_view b) {
  std::size_t atA = 0;
  std::size_t atB = 0;
  while (atA < a.size() && atB < b.size()) {
    const VersionOrder order = compareRuns(nextRun(a, atA), nextRun(b, atB));
    if (order != VersionOrder::same) return order;
  }
  if (remainderCounts(a.substr(atA))) return VersionOrder::descending;
  if (remainderCounts(b.substr(atB))) return VersionOrder::ascending;
  return VersionOrder::same;
}

}  // namespace wayfern
