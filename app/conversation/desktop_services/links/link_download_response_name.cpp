#include "app/conversation/desktop_services/links/link_download_response_name.hpp"

#include <algorithm>
#include <cctype>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include "foundation/text/hex_digit.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

struct DispositionParameter {
  std::string name;  // lower case
  std::string value;
};

std::string_view skipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// One "name=value" (value a token or a quoted string) after a ";"; consumes what it read.
std::optional<DispositionParameter> nextParameter(std::string_view& text) {
  const auto semicolon = text.find(';');
  if (semicolon == std::string_view::npos) return std::nullopt;
  text = skipBlanks(text.substr(semicolon + 1));
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  DispositionParameter parameter;
  for (const char c : text.substr(0, equals)) {
    if (c != ' ' && c != '\t') parameter.name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  text = skipBlanks(text.substr(equals + 1));
  if (!text.empty() && text.front() == '"') {
    std::size_t index = 1;
    for (; index < text.size() && text[index] != '"'; ++index) {
      if (text[index] == '\\' && index + 1 < text.size()) ++index;
      parameter.value.push_back(text[index]);
    }
    text.remove_prefix(std::min(index + 1, text.size()));
  } else {
    const auto end = text.find(';');
    parameter.value = std::string(text.substr(0, end));
    while (!parameter.value.empty() && (parameter.value.back() == ' ' || parameter.value.back() == '\t')) {
      parameter.value.pop_back();
    }
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  return parameter;
}

std::optional<std::string> percentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (text[index] != '%') {
      decoded.push_back(text[index]);
      continue;
    }
    if (index + 2 >= text.size()) return std::nullopt;
    const int high = foundation::text::hexDigitValue(static_cast<unsigned char>(text[index + 1]));
    const int low = foundation::text::hexDigitValue(static_cast<unsigned char>(text[index + 2]));
    if (high < 0 || low < 0) return std::nullopt;
    decoded.push_back(static_cast<char>(high * 16 + low));
    index += 2;
  }
  return decoded;
}

// "UTF-8'language'percent-encoded"; other character sets are not read.
std::optional<std::string> extendedValue(std::string_view value) {
  const auto first = value.find('\'');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = value.find('\'', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  if (foundation::text::lowercased(value.substr(0, first)) != "utf-8") return std::nullopt;
  auto decoded = percentDecoded(value.substr(second + 1));
  if (!decoded || !foundation::text::isValidUTF8(*decoded)) return std::nullopt;
  return decoded;
}

}  // namespace

std::string linkDownloadResponseName(std::optional<std::string_view> contentDisposition, std::string_view responseURL) {
  if (contentDisposition) {
    std::string_view rest = *contentDisposition;
    std::optional<std::string> plain;
    while (auto parameter = nextParameter(rest)) {
      if (parameter->name == "filename*") {
        if (auto extended = extendedValue(parameter->value); extended && !extended->empty()) return *extended;
      } else if (parameter->name == "filename" && !plain && !parameter->value.empty()) {
        plain = std::move(parameter->value);
      }
    }
    if (plain) return *plain;
  }
  const auto url = boost::urls::parse_uri_reference(responseURL);
  if (!url) return {};
  const auto segments = url->segments();
  if (segments.empty()) return {};
  return std::string(segments.back());
}

}  // namespace wayfern
