#include "signin/credentials/ordered_json_writer.hpp"

#include "foundation/json/json_text.hpp"

namespace vaded_login {

namespace {

// The shared writer's escapes are the record's: the short escapes, \u00xx in lower case, "/" raw.
void appendOrderedJsonString(std::string& out, std::string_view value) {
  out += *foundation::writeJson(foundation::Json(value));
}

}  // namespace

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
  appendOrderedJsonString(out_, name);
  out_ += layout_ == Layout::indented ? ": " : ":";
}

void OrderedJsonWriter::string(std::string_view value) {
  appendOrderedJsonString(out_, value);
}

void OrderedJsonWriter::null() {
  out_ += "null";
}

void OrderedJsonWriter::boolean(bool value) {
  out_ += value ? "true" : "false";
}

}  // namespace vaded_login
