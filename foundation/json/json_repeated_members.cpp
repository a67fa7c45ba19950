#include "foundation/json/json_repeated_members.hpp"

#include <set>

#include "foundation/json/json_text.hpp"

namespace foundation {
namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Walks text that is already known to be valid JSON, so it checks nothing the reader checked.
class MemberScanner {
 public:
  explicit MemberScanner(std::string_view text) : text_(text) {}

  std::vector<RepeatedJsonMember> scan() {
    std::vector<std::optional<std::string>> path;
    value(path);
    return std::move(repeats_);
  }

 private:
  void skipSpace() {
    while (at_ < text_.size() && isJsonSpace(text_[at_])) ++at_;
  }

  char next() {
    skipSpace();
    return at_ < text_.size() ? text_[at_] : '\0';
  }

  void value(std::vector<std::optional<std::string>>& path) {
    switch (next()) {
      case '{':
        object(path);
        break;
      case '[':
        array(path);
        break;
      case '"':
        stringToken();
        break;
      default:
        while (at_ < text_.size() && !isJsonSpace(text_[at_]) && text_[at_] != ',' && text_[at_] != ']' &&
               text_[at_] != '}') {
          ++at_;
        }
    }
  }

  std::string_view stringToken() {
    const std::size_t start = at_++;
    while (at_ < text_.size() && text_[at_] != '"') at_ += text_[at_] == '\\' ? 2 : 1;
    ++at_;
    return text_.substr(start, at_ - start);
  }

  static std::string unescaped(std::string_view token) {
    if (token.find('\\') == std::string_view::npos) return std::string(token.substr(1, token.size() - 2));
    const auto read = readJson(token);
    const std::string* name = read ? read->ifString() : nullptr;
    return name != nullptr ? *name : std::string(token);
  }

  void object(std::vector<std::optional<std::string>>& path) {
    ++at_;
    if (next() == '}') {
      ++at_;
      return;
    }
    std::set<std::string, std::less<>> seen;
    for (;;) {
      next();
      std::string name = unescaped(stringToken());
      next();
      ++at_;  // the colon
      if (!seen.insert(name).second) repeats_.push_back({path, name});
      path.emplace_back(std::move(name));
      value(path);
      path.pop_back();
      const char separator = next();
      ++at_;
      if (separator != ',') return;
    }
  }

  void array(std::vector<std::optional<std::string>>& path) {
    ++at_;
    if (next() == ']') {
      ++at_;
      return;
    }
    path.emplace_back(std::nullopt);
    for (;;) {
      value(path);
      const char separator = next();
      ++at_;
      if (separator != ',') break;
    }
    path.pop_back();
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::vector<RepeatedJsonMember> repeats_;
};

}  // namespace

std::vector<RepeatedJsonMember> repeatedMembers(std::string_view text) { return MemberScanner(text).scan(); }

}  // namespace foundation
