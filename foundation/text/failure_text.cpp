#include "foundation/text/failure_text.hpp"

#include <string>

namespace foundation {

FailureText::FailureText(std::string_view caseName) : caseName_(caseName) {}

void FailureText::beginItem(std::string_view label) {
  if (!items_.empty()) items_ += ", ";
  if (!label.empty()) {
    items_ += label;
    items_ += ": ";
  }
}

FailureText& FailureText::text(std::string_view label, std::string_view value) {
  beginItem(label);
  items_ += quotedText(value);
  return *this;
}

FailureText& FailureText::integer(std::string_view label, std::int64_t value) {
  beginItem(label);
  items_ += std::to_string(value);
  return *this;
}

FailureText& FailureText::unsignedInteger(std::string_view label, std::uint64_t value) {
  beginItem(label);
  items_ += std::to_string(value);
  return *this;
}

FailureText& FailureText::boolean(std::string_view label, bool value) {
  beginItem(label);
  items_ += value ? "true" : "false";
  return *this;
}

FailureText& FailureText::raw(std::string_view label, std::string_view rendered) {
  beginItem(label);
  items_ += rendered;
  return *this;
}

std::string FailureText::plain() const {
  if (items_.empty()) return caseName_;
  return caseName_ + "(" + items_ + ")";
}

std::string FailureText::qualified(std::string_view typeName) const { return qualifiedText(typeName, plain()); }

std::string qualifiedText(std::string_view typeName, std::string_view plainText) {
  std::string result(kQualifiedModuleName);
  result += '.';
  result += typeName;
  result += '.';
  result += plainText;
  return result;
}

std::string quotedText(std::string_view value) {
  std::string result;
  result.reserve(value.size() + 2);
  result += '"';
  for (char c : value) {
    if (c == '"' || c == '\\') result += '\\';
    result += c;
  }
  result += '"';
  return result;
}

}  // namespace foundation
