#pragma once
// Text forms of failure variants: the plain form "caseName(label: value, ...)" and the qualified form
// "Wayfern.TypeName.caseName(...)". Case names are the stable codes; the texts only feed diagnostics.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace foundation {

// The module name in front of every qualified type name.
inline constexpr std::string_view kQualifiedModuleName = "Wayfern";

class FailureText {
 public:
  explicit FailureText(std::string_view caseName);
  // The case's own name.
  template <NamedEnum E>
  explicit FailureText(E kind) : FailureText(foundation::caseName(kind)) {}

  // A text value, written in double quotes with '"' and '\' escaped.
  FailureText& text(std::string_view label, std::string_view value);
  FailureText& integer(std::string_view label, std::int64_t value);
  FailureText& unsignedInteger(std::string_view label, std::uint64_t value);
  FailureText& boolean(std::string_view label, bool value);
  // A value already rendered (a nested failure's text form, an identifier), written as given.
  FailureText& raw(std::string_view label, std::string_view rendered);
  // An empty label writes the value without "label: " (an unlabelled payload).

  // "caseName" alone when no item was added.
  std::string plain() const;
  // "Wayfern.<typeName>.<plain form>".
  std::string qualified(std::string_view typeName) const;

 private:
  void beginItem(std::string_view label);
  std::string caseName_;
  std::string items_;
};

// "Wayfern.<typeName>.<caseText>", for cases rendered elsewhere.
std::string qualifiedText(std::string_view typeName, std::string_view plainText);
// The double-quoted, escaped form of a text used inside text forms.
std::string quotedText(std::string_view value);

}  // namespace foundation
