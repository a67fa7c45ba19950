#include "signin/http/header_map.hpp"

#include <algorithm>
#include <set>

#include "signin/http/ascii_text.hpp"

namespace vaded_http_client {
void HeaderMap::append(std::string_view name, std::string_view value) {
  fields_.emplace_back(lower_ascii(name), std::string(value));
}

void HeaderMap::set(std::string_view name, std::string_view value) {
  remove(name);
  append(name, value);
}

void HeaderMap::remove(std::string_view name) {
  const std::string lowered = lower_ascii(name);
  std::erase_if(fields_, [&](const Field& field) { return field.first == lowered; });
}

void HeaderMap::replace_from(const HeaderMap& other) {
  std::set<std::string, std::less<>> replaced;
  for (const auto& [name, value] : other.fields_) {
    if (replaced.insert(name).second) remove(name);
    fields_.emplace_back(name, value);
  }
}

std::optional<std::string> HeaderMap::first(std::string_view name) const {
  const std::string lowered = lower_ascii(name);
  for (const auto& [field_name, value] : fields_) {
    if (field_name == lowered) return value;
  }
  return std::nullopt;
}

std::vector<std::string> HeaderMap::all(std::string_view name) const {
  const std::string lowered = lower_ascii(name);
  std::vector<std::string> values;
  for (const auto& [field_name, value] : fields_) {
    if (field_name == lowered) values.push_back(value);
  }
  return values;
}

bool is_valid_header_name(std::string_view name) {
  static constexpr std::string_view kTokenPunctuation = "!#$%&'*+-.^_`|~";
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           kTokenPunctuation.find(c) != std::string_view::npos;
  });
}

bool is_valid_header_value(std::string_view value) {
  return std::ranges::all_of(value, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte != 0x7F);
  });
}

}  // namespace vaded_http_client
