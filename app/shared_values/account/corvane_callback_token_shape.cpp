#include "app/shared_values/account/corvane_callback_token_shape.hpp"

#include <algorithm>
#include <vector>

#include "foundation/text/hex_digit.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kBearerPrefix = "Bearer ";

bool containsPercentEscape(std::string_view text) {
  for (std::size_t index = 0; index + 2 < text.size(); ++index) {
    if (text[index] == '%' && foundation::text::hexDigitValue(text[index + 1]) >= 0 &&
        foundation::text::hexDigitValue(text[index + 2]) >= 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

CorvaneCallbackTokenShape CorvaneCallbackTokenShape::of(std::string_view token, std::optional<bool> rawQueryPlus) {
  CorvaneCallbackTokenShape shape;
  shape.bearerPrefix = token.starts_with(kBearerPrefix);
  const std::string_view examined = shape.bearerPrefix ? token.substr(kBearerPrefix.size()) : token;
  shape.rawQueryPlus = rawQueryPlus;
  shape.literalPlus = examined.find('+') != std::string_view::npos;
  const std::vector<char32_t> scalars = foundation::text::scalars(examined);
  shape.whitespaceInsideToken = std::ranges::any_of(scalars, foundation::text::isWhiteSpace);
  shape.percentEscape = containsPercentEscape(examined);
  return shape;
}

bool isAcceptableCallbackToken(std::string_view token) {
  if (!foundation::text::isValidUTF8(token)) return false;
  if (token.size() < kCallbackTokenMinimumBytes || token.size() > kCallbackTokenMaximumBytes) return false;
  const std::vector<char32_t> scalars = foundation::text::scalars(token);
  if (foundation::text::isWhiteSpace(scalars.front()) || foundation::text::isWhiteSpace(scalars.back())) return false;
  return std::ranges::none_of(scalars, foundation::text::isControlOrFormat);
}

}  // namespace wayfern
