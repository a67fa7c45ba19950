#pragma once
// A strict text template: "{{ name }}" placeholders, "{{{{" and "}}}}" for literal double braces.
// Rendering needs exactly one value per placeholder name, no more and no fewer.
#include <cstddef>
#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vaded_utils_template {

struct TemplateParseError {
  enum class Kind { EmptyPlaceholder, NestedPlaceholder, UnmatchedClosingDelimiter, UnterminatedPlaceholder };
  Kind kind;
  std::size_t offset;  // in bytes

  std::string to_string() const;
  friend bool operator==(const TemplateParseError&, const TemplateParseError&) = default;
};

struct TemplateRenderError {
  enum class Kind { DuplicateValue, ExtraValue, MissingValue };
  Kind kind;
  std::string name;

  std::string to_string() const;
  friend bool operator==(const TemplateRenderError&, const TemplateRenderError&) = default;
};

class Template {
 public:
  struct Literal {
    std::string text;
    friend bool operator==(const Literal&, const Literal&) = default;
  };
  struct Placeholder {
    std::string name;
    friend bool operator==(const Placeholder&, const Placeholder&) = default;
  };
  using Segment = std::variant<Literal, Placeholder>;

  static std::expected<Template, TemplateParseError> parse(std::string_view text);

  std::expected<std::string, TemplateRenderError> render(
      const std::vector<std::pair<std::string_view, std::string_view>>& values) const;

  const std::vector<Segment>& segments() const { return segments_; }
  const std::set<std::string>& placeholder_names() const { return names_; }

 private:
  std::vector<Segment> segments_;
  std::set<std::string> names_;  // byte order
};

// Appends literal text to the last segment when it is literal, else as a new segment; nothing when empty.
void push_literal(std::vector<Template::Segment>& segments, std::string_view text);

}  // namespace vaded_utils_template
