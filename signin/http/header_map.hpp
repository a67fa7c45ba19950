#pragma once
// An ordered list of HTTP header fields. Names are kept in lower case, so look-ups ignore case; a name
// may hold several values, in the order they were added.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vaded_http_client {

class HeaderMap {
 public:
  using Field = std::pair<std::string, std::string>;

  // Adds a value after the ones the name already has.
  void append(std::string_view name, std::string_view value);
  // Replaces every value of the name with this one.
  void set(std::string_view name, std::string_view value);
  void remove(std::string_view name);
  // For every name of `other`, its values replace the ones held here; other names keep theirs.
  void replace_from(const HeaderMap& other);

  std::optional<std::string> first(std::string_view name) const;
  std::vector<std::string> all(std::string_view name) const;
  bool contains(std::string_view name) const { return first(name).has_value(); }

  const std::vector<Field>& fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }
  friend bool operator==(const HeaderMap&, const HeaderMap&) = default;

 private:
  std::vector<Field> fields_;
};

// A header name is a non-empty token (RFC 9110 tchar).
bool is_valid_header_name(std::string_view name);
// A header value holds tab, 0x20 to 0x7E and bytes of 0x80 and above only.
bool is_valid_header_value(std::string_view value);

}  // namespace vaded_http_client
