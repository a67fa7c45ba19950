#pragma once
// A strict JSON object whose member values stay the raw JSON text they were read as: rewrites change a
// few members and hand every other value on untouched. Names compare byte for byte; written back, the
// members come in ascending byte order of their names, compact.
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace relay {

class JsonObject {
 public:
  // Fails with "expected JSON object", "invalid object key", "duplicate object key", "trailing JSON"
  // or the scanner's own text for malformed JSON.
  static std::expected<JsonObject, std::string> parse(std::string_view bytes);

  // The decoded text of a string member; empty for a member that is absent, null or not a string.
  std::string stringField(std::string_view name) const;
  // The raw value of a member.
  std::optional<std::string_view> raw(std::string_view name) const;
  void putRaw(std::string name, std::string rawValue);
  void putString(std::string name, std::string_view text);
  bool empty() const { return members_.empty(); }

  std::string encode() const;

 private:
  std::map<std::string, std::string, std::less<>> members_;
};

// The raw elements of a JSON array; nothing when the text is not one array.
std::optional<std::vector<std::string_view>> rawArrayElements(std::string_view raw);
// The decoded text of a raw JSON string value; nothing when it is no string.
std::optional<std::string> decodeJsonString(std::string_view raw);
// A text as a JSON string literal.
std::string encodeJsonString(std::string_view text);

}  // namespace relay
