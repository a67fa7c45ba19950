#pragma once
// The header fields of a request or an answer, in order, names compared without regard to case.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace relay {

class HeaderList {
 public:
  using Field = std::pair<std::string, std::string>;

  void add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }
  // Replaces every field of that name with one.
  void set(std::string_view name, std::string value);
  void remove(std::string_view name);
  std::size_t count(std::string_view name) const;
  // The first value, or empty text.
  std::string value(std::string_view name) const;
  std::vector<std::string> values(std::string_view name) const;
  const std::vector<Field>& fields() const { return fields_; }

 private:
  std::vector<Field> fields_;
};

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b);
// The media type of a Content-Type value, lower case and without parameters; empty when it does not parse.
std::string mediaType(std::string_view contentType);

}  // namespace relay
