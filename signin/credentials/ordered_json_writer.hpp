#pragma once
// Writes JSON objects with their members in the order given, compact or indented, with the escapes the
// stored record fixes: \" \\ \b \f \n \r \t, \u00xx (lower-case hex) for other controls, everything else raw.
#include <string>
#include <string_view>

namespace vaded_login {

class OrderedJsonWriter {
 public:
  enum class Layout { compact, indented };
  explicit OrderedJsonWriter(Layout layout) : layout_(layout) {}

  void begin_object();
  void end_object();
  // The next member's key; its value follows with one of the value calls or begin_object.
  void key(std::string_view name);
  void string(std::string_view value);
  void null();
  void boolean(bool value);

  std::string take() { return std::move(out_); }

 private:
  void newline_and_indent();

  Layout layout_;
  std::string out_;
  int depth_ = 0;
  bool first_member_ = true;
};

void append_json_string(std::string& out, std::string_view value);

}  // namespace vaded_login
