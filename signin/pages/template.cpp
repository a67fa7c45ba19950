#include "signin/pages/template.hpp"

#include <map>

#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace vaded_utils_template {
namespace {

std::size_t characterLength(std::string_view text, std::size_t position) {
  const std::size_t length = foundation::text::decodeScalar(text, position).length;
  return length == 0 ? 1 : length;
}

}  // namespace

std::string TemplateParseError::to_string() const {
  const std::string at = std::to_string(offset);
  switch (kind) {
    case Kind::EmptyPlaceholder: return "template placeholder at byte " + at + " is empty";
    case Kind::NestedPlaceholder: return "template placeholder starting at byte " + at + " contains a nested `{`";
    case Kind::UnmatchedClosingDelimiter: return "template contains an unmatched `}` at byte " + at;
    case Kind::UnterminatedPlaceholder: return "template placeholder starting at byte " + at + " is missing `}`";
  }
  return {};
}

std::string TemplateRenderError::to_string() const {
  switch (kind) {
    case Kind::DuplicateValue: return "template value `" + name + "` was provided more than once";
    case Kind::ExtraValue: return "template value `" + name + "` is not used by this template";
    case Kind::MissingValue: return "template placeholder `" + name + "` is missing a value";
  }
  return {};
}

void push_literal(std::vector<Template::Segment>& segments, std::string_view text) {
  if (text.empty()) return;
  if (!segments.empty()) {
    if (auto* literal = std::get_if<Template::Literal>(&segments.back())) {
      literal->text += text;
      return;
    }
  }
  segments.emplace_back(Template::Literal{std::string(text)});
}

std::expected<Template, TemplateParseError> Template::parse(std::string_view text) {
  Template parsed;
  const std::size_t length = text.size();
  std::size_t literalStart = 0;
  std::size_t i = 0;
  auto startsAt = [&](std::size_t position, std::string_view what) { return text.substr(position, what.size()) == what; };
  while (i < length) {
    if (startsAt(i, "{{{{") || startsAt(i, "}}}}")) {
      push_literal(parsed.segments_, text.substr(literalStart, i - literalStart));
      push_literal(parsed.segments_, text[i] == '{' ? "{{" : "}}");
      i += 4;
      literalStart = i;
    } else if (startsAt(i, "{{")) {
      push_literal(parsed.segments_, text.substr(literalStart, i - literalStart));
      std::size_t j = i + 2;
      for (;;) {
        if (j >= length) return std::unexpected(TemplateParseError{TemplateParseError::Kind::UnterminatedPlaceholder, i});
        if (startsAt(j, "{{")) return std::unexpected(TemplateParseError{TemplateParseError::Kind::NestedPlaceholder, i});
        if (startsAt(j, "}}")) break;
        j += characterLength(text, j);
      }
      const std::string_view name = foundation::text::trimmedWhiteSpace(text.substr(i + 2, j - i - 2));
      if (name.empty()) return std::unexpected(TemplateParseError{TemplateParseError::Kind::EmptyPlaceholder, i});
      parsed.names_.emplace(name);
      parsed.segments_.emplace_back(Placeholder{std::string(name)});
      i = j + 2;
      literalStart = i;
    } else if (startsAt(i, "}}")) {
      return std::unexpected(TemplateParseError{TemplateParseError::Kind::UnmatchedClosingDelimiter, i});
    } else {
      i += characterLength(text, i);
    }
  }
  push_literal(parsed.segments_, text.substr(literalStart));
  return parsed;
}

std::expected<std::string, TemplateRenderError> Template::render(
    const std::vector<std::pair<std::string_view, std::string_view>>& values) const {
  std::map<std::string_view, std::string_view> byName;
  for (const auto& [name, value] : values) {
    if (!byName.emplace(name, value).second) {
      return std::unexpected(TemplateRenderError{TemplateRenderError::Kind::DuplicateValue, std::string(name)});
    }
  }
  for (const std::string& name : names_) {
    if (!byName.contains(name)) {
      return std::unexpected(TemplateRenderError{TemplateRenderError::Kind::MissingValue, name});
    }
  }
  for (const auto& [name, value] : byName) {
    if (!names_.contains(std::string(name))) {
      return std::unexpected(TemplateRenderError{TemplateRenderError::Kind::ExtraValue, std::string(name)});
    }
  }
  std::string out;
  for (const Segment& segment : segments_) {
    if (const auto* literal = std::get_if<Literal>(&segment)) {
      out += literal->text;
    } else {
      out += byName.at(std::get<Placeholder>(segment).name);
    }
  }
  return out;
}

}  // namespace vaded_utils_template
