#include "foundation/text/form_urlencoded.hpp"

#include "foundation/text/hex_digit.hpp"
#include "foundation/text/utf8.hpp"

namespace foundation::text {
namespace {

constexpr char kFormHexDigits[] = "0123456789ABCDEF";

bool isAsciiAlphanumeric(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

void appendEscaped(std::string& out, unsigned char byte) {
  out += '%';
  out += kFormHexDigits[byte >> 4];
  out += kFormHexDigits[byte & 0x0F];
}

std::string formDecodeComponent(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '+') {
      bytes += ' ';
    } else if (byte == '%' && i + 2 < text.size() &&
               foundation::text::hexDigitValue(static_cast<unsigned char>(text[i + 1])) >= 0 &&
               foundation::text::hexDigitValue(static_cast<unsigned char>(text[i + 2])) >= 0) {
      bytes += static_cast<char>(foundation::text::hexDigitValue(static_cast<unsigned char>(text[i + 1])) * 16 +
                                 foundation::text::hexDigitValue(static_cast<unsigned char>(text[i + 2])));
      i += 2;
    } else {
      bytes += static_cast<char>(byte);
    }
  }
  return foundation::text::replacingInvalidUTF8(bytes);
}

}  // namespace

std::string formUrlencode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    if (isAsciiAlphanumeric(byte) || byte == '*' || byte == '-' || byte == '.' || byte == '_') {
      out += character;
    } else if (byte == ' ') {
      out += '+';
    } else {
      appendEscaped(out, byte);
    }
  }
  return out;
}

std::string formUrlencodePairs(const std::vector<FormPair>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    out += formUrlencode(name);
    out += '=';
    out += formUrlencode(value);
  }
  return out;
}

std::vector<FormPair> formUrldecode(std::string_view query) {
  std::vector<FormPair> pairs;
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view piece = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    if (piece.empty()) continue;
    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos) {
      pairs.emplace_back(formDecodeComponent(piece), std::string());
    } else {
      pairs.emplace_back(formDecodeComponent(piece.substr(0, equals)), formDecodeComponent(piece.substr(equals + 1)));
    }
  }
  return pairs;
}

std::string percentEncodeUnreserved(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    if (isAsciiAlphanumeric(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      out += character;
    } else {
      appendEscaped(out, byte);
    }
  }
  return out;
}

}  // namespace foundation::text
