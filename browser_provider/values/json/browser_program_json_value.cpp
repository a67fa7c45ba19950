#include "browser_provider/values/json/browser_program_json_value.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

bool equalTexts(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // Texts of ASCII alone are their own canonical form.
  if (foundation::text::isASCII(a) && foundation::text::isASCII(b)) return false;
  return foundation::text::canonicallyEquivalent(a, b);
}

// Finds the member of an object whose key is equivalent to a key. Exact keys are looked up first; the
// canonical forms of the object's non-ASCII keys are computed once, on the first key not found exactly,
// so comparing two large objects costs one pass over each rather than one per pair of keys.
class EquivalentKeyLookup {
 public:
  explicit EquivalentKeyLookup(const foundation::JsonObject& object) : object_(object) {}

  const foundation::Json* find(std::string_view key) {
    if (const auto exact = object_.find(key); exact != object_.end()) return &exact->second;
    // Two different ASCII keys are never equivalent, but an ASCII key can be the canonical form of
    // another ("K" of the Kelvin sign).
    const std::string canonical = foundation::text::isASCII(key) ? std::string(key) : foundation::text::canonicalForm(key);
    if (const auto exact = object_.find(canonical); exact != object_.end()) return &exact->second;
    if (!byCanonicalForm_) {
      byCanonicalForm_.emplace();
      for (const auto& [name, member] : object_) {
        if (!foundation::text::isASCII(name)) byCanonicalForm_->emplace(foundation::text::canonicalForm(name), &member);
      }
    }
    const auto found = byCanonicalForm_->find(canonical);
    return found == byCanonicalForm_->end() ? nullptr : found->second;
  }

 private:
  const foundation::JsonObject& object_;
  std::optional<std::multimap<std::string, const foundation::Json*, std::less<>>> byCanonicalForm_;
};

// Every member of `a` has an equivalent member in `b` with an equal value.
bool membersFoundIn(const foundation::JsonObject& a, const foundation::JsonObject& b) {
  EquivalentKeyLookup lookup(b);
  for (const auto& [key, member] : a) {
    const foundation::Json* other = lookup.find(key);
    if (other == nullptr || !isEqual(member, *other)) return false;
  }
  return true;
}

bool holdsOnlyFiniteNumbers(const foundation::Json& value) {
  if (const double* number = value.ifNumber()) return std::isfinite(*number);
  if (const auto* array = value.ifArray()) {
    for (const auto& element : *array) {
      if (!holdsOnlyFiniteNumbers(element)) return false;
    }
  }
  if (const auto* object = value.ifObject()) {
    for (const auto& [key, member] : *object) {
      if (!holdsOnlyFiniteNumbers(member)) return false;
    }
  }
  return true;
}

}  // namespace

bool operator==(const BrowserProgramJSONValue& a, const BrowserProgramJSONValue& b) { return isEqual(a, b); }

std::string_view describe(BrowserProgramJSONDecodeFailure failure) {
  switch (failure) {
    case BrowserProgramJSONDecodeFailure::invalidText:
      return "invalid JSON text";
    case BrowserProgramJSONDecodeFailure::depthExceeded:
      return "JSON nested deeper than 1024 levels";
    case BrowserProgramJSONDecodeFailure::equivalentKeys:
      return "JSON object with equivalent keys";
    case BrowserProgramJSONDecodeFailure::nonFiniteNumber:
      return "non-finite JSON number";
  }
  return "invalid JSON text";
}

std::expected<BrowserProgramJSONValue, BrowserProgramJSONDecodeFailure> decodeBrowserProgramJSON(std::string_view text) {
  // The reader counts the containers enclosing a value: the innermost of 1,024 nested ones has 1,023.
  auto value = foundation::readJson(text, {.maximumDepth = kBrowserProgramJSONMaximumDepth - 1,
                                           .duplicateMembers = foundation::DuplicateMemberPolicy::rejectEquivalent,
                                           .allowScalarTopLevel = true});
  if (value) return BrowserProgramJSONValue(std::move(*value));
  switch (value.error()) {
    case foundation::JsonReadError::depthExceeded:
      return std::unexpected(BrowserProgramJSONDecodeFailure::depthExceeded);
    case foundation::JsonReadError::duplicateMember:
      return std::unexpected(BrowserProgramJSONDecodeFailure::equivalentKeys);
    case foundation::JsonReadError::numberOutOfRange:
      return std::unexpected(BrowserProgramJSONDecodeFailure::nonFiniteNumber);
    case foundation::JsonReadError::invalidSyntax:
    case foundation::JsonReadError::scalarTopLevel:
      break;
  }
  return std::unexpected(BrowserProgramJSONDecodeFailure::invalidText);
}

std::expected<BrowserProgramJSONValue, BrowserProgramJSONDecodeFailure> browserProgramJSONFromTree(
    foundation::Json tree) {
  if (!holdsOnlyFiniteNumbers(tree)) return std::unexpected(BrowserProgramJSONDecodeFailure::nonFiniteNumber);
  return BrowserProgramJSONValue(std::move(tree));
}

std::optional<std::string> encodedData(const foundation::Json& value) {
  auto text = foundation::writeJson(value, {.escapeSlash = false});
  if (!text) return std::nullopt;
  return std::move(*text);
}

bool isEqual(const foundation::Json& a, const foundation::Json& b) {
  if (a.kind() != b.kind()) return false;
  if (const auto* text = a.ifString()) return equalTexts(*text, *b.ifString());
  if (const auto* array = a.ifArray()) {
    const auto& other = *b.ifArray();
    if (array->size() != other.size()) return false;
    for (std::size_t index = 0; index < array->size(); ++index) {
      if (!isEqual((*array)[index], other[index])) return false;
    }
    return true;
  }
  if (const auto* object = a.ifObject()) {
    const auto& other = *b.ifObject();
    // Both ways: a value built by hand may hold two equivalent keys, which one direction alone would miss.
    return object->size() == other.size() && membersFoundIn(*object, other) && membersFoundIn(other, *object);
  }
  // Scalars of one case: the shared model compares them as the rules say (IEEE for doubles).
  return static_cast<const foundation::Json&>(a) == static_cast<const foundation::Json&>(b);
}

std::optional<std::int64_t> integerValue(const foundation::Json& value) {
  if (const auto* integer = value.ifInteger()) return *integer;
  if (const auto* unsignedInteger = value.ifUnsignedInteger()) {
    if (*unsignedInteger <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(*unsignedInteger);
    }
  }
  return std::nullopt;
}

foundation::Decoded<BrowserProgramJSONValue> fromJSON(const foundation::Json& json,
                                                      foundation::JsonTag<BrowserProgramJSONValue>) {
  return BrowserProgramJSONValue(json);
}

}  // namespace browser_provider
