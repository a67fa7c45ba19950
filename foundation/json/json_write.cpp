#include <charconv>
#include <cmath>

#include "foundation/json/json_text.hpp"

namespace foundation {

namespace {

class Writer {
 public:
  explicit Writer(const JsonWriteOptions& options) : options_(options) {}

  bool write(const Json& value) {
    switch (value.kind()) {
      case Json::Kind::null: out += "null"; return true;
      case Json::Kind::boolean: out += *value.ifBool() ? "true" : "false"; return true;
      case Json::Kind::integer: appendNumber(*value.ifInteger()); return true;
      case Json::Kind::unsignedInteger: appendNumber(*value.ifUnsignedInteger()); return true;
      case Json::Kind::number: return writeDouble(*value.ifNumber());
      case Json::Kind::string: writeString(*value.ifString()); return true;
      case Json::Kind::array: {
        out += '[';
        bool first = true;
        for (const Json& element : *value.ifArray()) {
          if (!first) out += ',';
          first = false;
          if (!write(element)) return false;
        }
        out += ']';
        return true;
      }
      case Json::Kind::object: {
        out += '{';
        bool first = true;
        for (const auto& [name, member] : *value.ifObject()) {
          if (!first) out += ',';
          first = false;
          writeString(name);
          out += ':';
          if (!write(member)) return false;
        }
        out += '}';
        return true;
      }
    }
    return false;
  }

  std::string out;

 private:
  template <class Integer>
  void appendNumber(Integer number) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, end);
  }

  bool writeDouble(double number) {
    if (!std::isfinite(number)) return false;
    char buffer[40];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    out += text;
    // Keep a number a number when read back: "1" would come back as an integer.
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
    return true;
  }

  void writeString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '/': out += options_.escapeSlash ? "\\/" : "/"; break;
        default:
          if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
          } else {
            out += c;
          }
      }
    }
    out += '"';
  }

  const JsonWriteOptions& options_;
};

}  // namespace

std::expected<std::string, JsonWriteError> writeJson(const Json& value, const JsonWriteOptions& options) {
  Writer writer(options);
  if (!writer.write(value)) return std::unexpected(JsonWriteError::nonFiniteNumber);
  return std::move(writer.out);
}

}  // namespace foundation
