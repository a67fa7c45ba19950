#include "relay/diagnostics/transport_error_redaction.hpp"

#include <re2/re2.h>

#include <boost/url/parse.hpp>

#include "foundation/text/utf8.hpp"

namespace relay {
namespace {

const RE2& urlPattern() {
  static const RE2 pattern(R"((?i)[a-z][a-z0-9+.-]*://[^\s<>"]+)");
  return pattern;
}
const RE2& authorizationPattern() {
  static const RE2 pattern(R"((?i)\b(?:Bearer|Basic)\s+[A-Za-z0-9._~+/=-]+)");
  return pattern;
}
const RE2& tokenPattern() {
  static const RE2 pattern(R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\b)");
  return pattern;
}
const RE2& secretAssignmentPattern() {
  static const RE2 pattern(
      R"re((?i)(["']?(?:[a-z0-9_-]*token|api[_-]?key|password|passwd|secret|authorization|proxy-authorization|cookie)["']?\s*[:=]\s*)(?:"[^"]*"|'[^']*'|[^\s,;{}]+))re");
  return pattern;
}

void replaceAll(std::string& text, std::string_view needle, std::string_view replacement) {
  if (needle.empty()) return;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + replacement.size())) {
    text.replace(at, needle.size(), replacement);
  }
}

// Each match replaced by what `replacement` makes of it (its first group given too, when it has one).
template <typename Replacement>
std::string replaceMatches(const std::string& text, const RE2& pattern, Replacement replacement) {
  std::string result;
  re2::StringPiece input(text);
  re2::StringPiece groups[2];
  const int groupCount = std::min(pattern.NumberOfCapturingGroups() + 1, 2);
  std::size_t position = 0;
  while (position <= text.size() &&
         pattern.Match(input, position, text.size(), RE2::UNANCHORED, groups, groupCount)) {
    const auto start = static_cast<std::size_t>(groups[0].data() - text.data());
    result.append(text, position, start - position);
    result += replacement(std::string_view(groups[0].data(), groups[0].size()),
                          groupCount > 1 ? std::string_view(groups[1].data(), groups[1].size()) : std::string_view());
    position = start + groups[0].size();
    if (groups[0].empty()) {
      if (position < text.size()) result += text[position];
      ++position;
    }
  }
  if (position < text.size()) result.append(text, position, std::string::npos);
  return result;
}

std::string urlReplacement(std::string_view matched, std::string_view) {
  const auto url = boost::urls::parse_uri(matched);
  if (!url || url->encoded_host().empty()) return "[redacted URL]";
  return std::string(url->scheme()) + "://" + std::string(url->encoded_host_and_port());
}

}  // namespace

std::string redactTransportError(std::string_view input, const std::vector<std::string>& requestSecrets) {
  std::string text(input);
  for (const auto& secret : requestSecrets) {
    if (secret.empty()) continue;
    replaceAll(text, secret, "[redacted]");
    if (secret.size() > 7 && secret.starts_with("Bearer ")) replaceAll(text, std::string_view(secret).substr(7), "[redacted]");
  }
  text = replaceMatches(text, urlPattern(), urlReplacement);
  text = replaceMatches(text, authorizationPattern(), [](std::string_view, std::string_view) { return std::string("[redacted authorization]"); });
  text = replaceMatches(text, tokenPattern(), [](std::string_view, std::string_view) { return std::string("[redacted]"); });
  text = replaceMatches(text, secretAssignmentPattern(),
                        [](std::string_view, std::string_view name) { return std::string(name) + "[redacted]"; });
  return text;
}

std::string_view utf8Prefix(std::string_view text, std::size_t limit) {
  std::size_t length = std::min(limit, text.size());
  while (length > 0 && !foundation::text::isValidUTF8(text.substr(0, length))) --length;
  return text.substr(0, length);
}

}  // namespace relay
