#include "relay/routing/header_list.hpp"

#include <algorithm>
#include <cctype>

namespace relay {

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

void HeaderList::set(std::string_view name, std::string value) {
  remove(name);
  fields_.emplace_back(std::string(name), std::move(value));
}

void HeaderList::remove(std::string_view name) {
  std::erase_if(fields_, [&](const Field& field) { return equalsIgnoringASCIICase(field.first, name); });
}

std::size_t HeaderList::count(std::string_view name) const {
  return static_cast<std::size_t>(
      std::count_if(fields_.begin(), fields_.end(), [&](const Field& field) { return equalsIgnoringASCIICase(field.first, name); }));
}

std::string HeaderList::value(std::string_view name) const {
  for (const auto& [fieldName, fieldValue] : fields_) {
    if (equalsIgnoringASCIICase(fieldName, name)) return fieldValue;
  }
  return {};
}

std::vector<std::string> HeaderList::values(std::string_view name) const {
  std::vector<std::string> found;
  for (const auto& [fieldName, fieldValue] : fields_) {
    if (equalsIgnoringASCIICase(fieldName, name)) found.push_back(fieldValue);
  }
  return found;
}

std::string mediaType(std::string_view contentType) {
  const auto semicolon = contentType.find(';');
  std::string_view type = contentType.substr(0, semicolon);
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  const auto slash = type.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size()) return {};
  std::string lower;
  for (const char c : type) {
    const bool token = std::isalnum(static_cast<unsigned char>(c)) != 0 || std::string_view("!#$%&'*+-.^_`|~/").find(c) != std::string_view::npos;
    if (!token) return {};
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (lower.find('/', slash + 1) != std::string::npos) return {};
  return lower;
}

}  // namespace relay
