#pragma once
// A frame's text checked as decodeBrowserProgramJSON checks it (syntax and UTF-8, nesting, equivalent
// keys, finite numbers) without building its value, and the members of its top-level object as their
// texts: a hop that only routes reads the few members it decides on and passes the others' bytes on.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

struct BrowserProgramJSONOutline {
  struct Member {
    std::string name;       // unescaped
    std::string_view text;  // the value's text, within the outlined text
  };
  std::vector<Member> members;  // in text order; no two names are equal or equivalent

  const Member* find(std::string_view name) const;
  // The member's value when it is a string; nothing for a missing or other member.
  std::optional<std::string> findString(std::string_view name) const;
};

// A value's JSON text inside the frame that brought it, passed on without being decoded. An offset, not a
// view, so the frame may be moved.
struct BrowserProgramJSONText {
  std::string frame;
  std::size_t offset = 0;
  std::size_t length = 0;

  std::string_view text() const { return std::string_view(frame).substr(offset, length); }
  friend bool operator==(const BrowserProgramJSONText& a, const BrowserProgramJSONText& b) {
    return a.text() == b.text();
  }
};

// The members of `text` when it is a JSON object; decodeBrowserProgramJSON's refusal where it refuses
// the text, invalidText for JSON that is not an object.
std::expected<BrowserProgramJSONOutline, BrowserProgramJSONDecodeFailure> outlineBrowserProgramJSON(
    std::string_view text);

// The members of a member's text of an outline (already checked): nothing when it is not an object.
std::optional<BrowserProgramJSONOutline> outlineCheckedObject(std::string_view objectText);

}  // namespace browser_provider
