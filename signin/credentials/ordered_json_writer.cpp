#include "signin/credentials/ordered_json_writer.hpp"

#include <fmt/format.h>

namespace vaded_login {

void append_json_string(std::string& out, std::string_view value) {
  out.push_back('"');
  for (const char character : value) {
    switch (character) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(character) < 0x20) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(character)));
        } else {
          out.push_back(character);
        }
    }
  }
  out.push_back('"');
}

void OrderedJsonWriter::newline_and_indent() {
  out_.push_back('\n');
  out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
}

void OrderedJsonWriter::begin_object() {
  out_.push_back('{');
  ++depth_;
  first_member_ = true;
}

void OrderedJsonWriter::end_object() {
  --depth_;
  if (layout_ == Layout::indented && !first_member_) newline_and_indent();
  out_.push_back('}');
  first_member_ = false;
}

void OrderedJsonWriter::key(std::string_view name) {
  if (!first_member_) out_.push_back(',');
  if (layout_ == Layout::indented) newline_and_indent();
  first_member_ = false;
  append_json_string(out_, name);
  out_ += layout_ == Layout::indented ? ": " : ":";
}

void OrderedJsonWriter::string(std::string_view value) {
  append_json_string(out_, value);
}

void OrderedJsonWriter::null() {
  out_ += "null";
}

void OrderedJsonWriter::boolean(bool value) {
  out_ += value ? "true" : "false";
}

}  // namespace vaded_login
