// The text is checked by Boost.JSON's parser with a handler that keeps only what the rules need (the
// open containers and their keys); the members are then found by a plain scan, which only has to skip
// strings and nested containers of text known to be valid.
#include "browser_provider/values/json/browser_program_json_outline.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include <set>
#include <unordered_set>

#include "browser_provider/values/json/browser_program_json_scalar_callbacks.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

class CheckingHandler : public BrowserProgramJSONScalarCallbacks<CheckingHandler> {
 public:

  std::optional<BrowserProgramJSONDecodeFailure> failure;
  bool topIsObject = false;

  bool on_array_begin(boost::system::error_code& ec) { return open(false, ec); }
  bool on_array_end(std::size_t, boost::system::error_code&) { return close(); }
  bool on_object_begin(boost::system::error_code& ec) { return open(true, ec); }
  bool on_object_end(std::size_t, boost::system::error_code&) { return close(); }
  // A string's bytes are not kept: the parser has checked them as UTF-8 already.
  bool on_string_part(boost::json::string_view, std::size_t, boost::system::error_code&) { return true; }
  bool on_string(boost::json::string_view, std::size_t, boost::system::error_code& ec) { return admitsValue(ec); }
  bool on_key_part(boost::json::string_view part, std::size_t, boost::system::error_code&) {
    key_.append(part.data(), part.size());
    return true;
  }
  bool on_key(boost::json::string_view part, std::size_t, boost::system::error_code& ec) {
    key_.append(part.data(), part.size());
    const bool admitted = admitsKey(levels_.back());
    key_.clear();
    return admitted || fail(BrowserProgramJSONDecodeFailure::equivalentKeys, ec);
  }

 private:
  friend class BrowserProgramJSONScalarCallbacks<CheckingHandler>;
  struct Level {
    bool isObject = false;
    std::vector<std::string> keys;                      // searched one by one while the object is short
    std::unordered_set<std::string> longObjectKeys;     // filled once it is not
    std::set<std::string, std::less<>> canonicalKeys;  // the canonical forms of the keys that are not ASCII
  };
  static constexpr std::size_t kScannedMembers = 16;

  bool open(bool isObject, boost::system::error_code& ec) {
    if (!admitsValue(ec)) return false;
    if (levels_.empty()) topIsObject = isObject;
    levels_.emplace_back().isObject = isObject;
    return true;
  }
  bool close() {
    levels_.pop_back();
    return true;
  }
  bool admitsValue(boost::system::error_code& ec) {
    if (levels_.size() > kMaximumEnclosing) return fail(BrowserProgramJSONDecodeFailure::depthExceeded, ec);
    return true;
  }
  bool scalar(boost::system::error_code& ec) { return admitsValue(ec); }

  static bool holds(Level& level, const std::string& key) {
    if (level.longObjectKeys.empty() && level.keys.size() <= kScannedMembers) {
      return std::ranges::find(level.keys, key) != level.keys.end();
    }
    if (level.longObjectKeys.empty()) level.longObjectKeys.insert(level.keys.begin(), level.keys.end());
    return level.longObjectKeys.contains(key);
  }
  static void keep(Level& level, std::string key) {
    if (level.longObjectKeys.empty()) {
      level.keys.push_back(std::move(key));
    } else {
      level.longObjectKeys.insert(std::move(key));
    }
  }
  // An ASCII key is its own canonical form, so only the other keys' forms are kept.
  bool admitsKey(Level& level) {
    if (foundation::text::isASCII(key_)) {
      if (holds(level, key_) || level.canonicalKeys.contains(key_)) return false;
      keep(level, key_);
      return true;
    }
    std::string canonical = foundation::text::canonicalForm(key_);
    if (holds(level, canonical) || !level.canonicalKeys.insert(canonical).second) return false;
    keep(level, key_);
    return true;
  }

  bool fail(BrowserProgramJSONDecodeFailure why, boost::system::error_code& ec) {
    failure = why;
    ec = boost::json::error::syntax;
    return false;
  }

  std::vector<Level> levels_;
  std::string key_;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Past the string whose opening quote is at `at`: the next quote behind an even run of backslashes (a
// search for the quote alone runs at memory speed through a long string).
std::size_t afterString(std::string_view text, std::size_t at) {
  for (++at;;) {
    at = text.find('"', at);
    std::size_t backslashes = 0;
    while (text[at - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return at + 1;
    ++at;
  }
}

// The first byte from `at` that is one of the container's marks: a quote, a brace or a bracket.
std::size_t nextMark(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    switch (text[at]) {
      case '"':
      case '{':
      case '}':
      case '[':
      case ']': return at;
      default: ++at;
    }
  }
  return at;
}

// Past the value starting at `at`.
std::size_t afterValue(std::string_view text, std::size_t at) {
  if (text[at] == '"') return afterString(text, at);
  if (text[at] != '{' && text[at] != '[') return text.find_first_of(",]} \t\n\r", at);
  std::size_t depth = 0;
  for (;; ++at) {
    at = nextMark(text, at);
    switch (text[at]) {
      case '"': at = afterString(text, at) - 1; break;
      case '{':
      case '[': ++depth; break;
      default:
        if (--depth == 0) return at + 1;
    }
  }
}

std::size_t skipSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && isSpace(text[at])) ++at;
  return at;
}

std::string unescapedName(std::string_view quoted) {
  if (quoted.find('\\') == std::string_view::npos) return std::string(quoted.substr(1, quoted.size() - 2));
  return *decodeBrowserProgramJSON(quoted)->ifString();
}

// The members of the object of valid text starting at `at`.
BrowserProgramJSONOutline membersAt(std::string_view text, std::size_t at) {
  BrowserProgramJSONOutline outline;
  at = skipSpace(text, at + 1);
  while (text[at] != '}') {
    const std::size_t nameEnd = afterString(text, at);
    std::string name = unescapedName(text.substr(at, nameEnd - at));
    const std::size_t valueStart = skipSpace(text, skipSpace(text, nameEnd) + 1);
    const std::size_t valueEnd = afterValue(text, valueStart);
    outline.members.push_back({std::move(name), text.substr(valueStart, valueEnd - valueStart)});
    at = skipSpace(text, valueEnd);
    if (text[at] == ',') at = skipSpace(text, at + 1);
  }
  return outline;
}

}  // namespace

const BrowserProgramJSONOutline::Member* BrowserProgramJSONOutline::find(std::string_view name) const {
  for (const auto& member : members) {
    if (member.name == name) return &member;
  }
  return nullptr;
}

std::optional<std::string> BrowserProgramJSONOutline::findString(std::string_view name) const {
  const auto* member = find(name);
  if (member == nullptr || member->text.empty() || member->text.front() != '"') return std::nullopt;
  return unescapedName(member->text);
}

std::expected<BrowserProgramJSONOutline, BrowserProgramJSONDecodeFailure> outlineBrowserProgramJSON(
    std::string_view text) {
  boost::json::parse_options options;
  // The handler counts depth itself; the parser's own limit only has to stay out of its way.
  options.max_depth = CheckingHandler::kMaximumEnclosing + 2;
  boost::json::basic_parser<CheckingHandler> parser(options);
  boost::system::error_code ec;
  const std::size_t consumed = parser.write_some(false, text.data(), text.size(), ec);
  if (ec || consumed != text.size()) {
    return std::unexpected(parser.handler().failure.value_or(BrowserProgramJSONDecodeFailure::invalidText));
  }
  if (!parser.handler().topIsObject) return std::unexpected(BrowserProgramJSONDecodeFailure::invalidText);
  return membersAt(text, skipSpace(text, 0));
}

std::optional<BrowserProgramJSONOutline> outlineCheckedObject(std::string_view objectText) {
  if (objectText.empty() || objectText.front() != '{') return std::nullopt;
  return membersAt(objectText, 0);
}

}  // namespace browser_provider
