#include "browser_provider/visible_text/visible_text_projector.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string_view>

#include "browser_provider/values/identifier/bounded_identifier.hpp"
#include "browser_provider/values/json/finite_json_number.hpp"
#include "browser_provider/visible_text/visible_text_expression.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonObject;

constexpr std::size_t kDocumentTextMaximumBytes = 262'144;
constexpr std::size_t kTagNameMaximumBytes = 128;
constexpr std::size_t kAttributeMaximumUnits = 20'000;
constexpr double kNumberMagnitudeMaximum = 1'000'000'000.0;

constexpr std::array<std::string_view, 9> kRenderedAttributes{
    "aria-disabled", "aria-label", "contenteditable", "href", "name", "placeholder", "role", "title", "type"};
constexpr std::array<std::string_view, 6> kBooleanAttributes{"checked",  "disabled", "multiple",
                                                             "readonly", "required", "selected"};

std::unexpected<Failure> refused(std::string evidence) {
  return std::unexpected(Failure::pageSnapshotInvalid("Runtime.evaluate", std::move(evidence)));
}

bool listed(const auto& names, std::string_view name) { return std::ranges::find(names, name) != names.end(); }

bool hasExactKeys(const JsonObject& object, std::initializer_list<std::string_view> keys) {
  return object.size() == keys.size() &&
         std::ranges::all_of(keys, [&](std::string_view key) { return object.contains(key); });
}

std::optional<std::int64_t> integerOf(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* integer = value->ifInteger()) return *integer;
  if (const auto* unsignedInteger = value->ifUnsignedInteger();
      unsignedInteger != nullptr && *unsignedInteger <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(*unsignedInteger);
  }
  return std::nullopt;
}

// {x, y, width, height[, scale]}: finite numbers within 1e9, all but x and y at least 0.
std::expected<JsonObject, Failure> parseRectangle(const Json* value, bool withScale, std::string_view shapeEvidence,
                                                  std::string_view numberEvidence) {
  const auto* object = value != nullptr ? value->ifObject() : nullptr;
  if (object == nullptr || !(withScale ? hasExactKeys(*object, {"x", "y", "width", "height", "scale"})
                                       : hasExactKeys(*object, {"x", "y", "width", "height"}))) {
    return refused(std::string(shapeEvidence));
  }
  JsonObject result;
  for (const auto& [key, entry] : *object) {
    const auto number = finiteJSONNumber(&entry);
    if (!number || std::abs(*number) > kNumberMagnitudeMaximum || (key != "x" && key != "y" && *number < 0)) {
      return refused(std::string(numberEvidence));
    }
    result.emplace(key, *number);
  }
  return result;
}

std::expected<JsonObject, Failure> parseViewport(const Json* value) {
  return parseRectangle(value, true, "visible-text-viewport-invalid", "visible-text-viewport-number-invalid");
}

std::expected<JsonObject, Failure> parseBounds(const Json* value) {
  return parseRectangle(value, false, "visible-text-bounds-invalid", "visible-text-bound-number-invalid");
}

std::expected<JsonObject, Failure> parseAttributes(const Json* value, bool reviewerOnly) {
  const auto* object = value != nullptr ? value->ifObject() : nullptr;
  if (object == nullptr) return refused("visible-text-attributes-invalid");
  JsonObject result;
  for (const auto& [name, entry] : *object) {
    if (!listed(kRenderedAttributes, name) && !listed(kBooleanAttributes, name) && (reviewerOnly || name != "value")) {
      return refused("visible-text-attributes-invalid");
    }
    if (const auto* text = entry.ifString()) {
      if (foundation::text::utf16Length(*text) > kAttributeMaximumUnits) {
        return refused("visible-text-attribute-oversized");
      }
      result.emplace(name, *text);
    } else if (const auto* flag = entry.ifBool()) {
      if (!*flag || !listed(kBooleanAttributes, name)) return refused("visible-text-boolean-attribute-invalid");
      result.emplace(name, true);
    } else {
      return refused("visible-text-attribute-value-invalid");
    }
  }
  return result;
}

struct ParsedVisibleTextBlock {
  BrowserVisibleTextCandidate candidate;
  std::int64_t serializedCharacters = 0;
};

std::expected<ParsedVisibleTextBlock, Failure> parseBlock(const Json& block, const BrowserPageFrame& frame,
                                                          std::set<std::string, std::less<>>& seenReferences,
                                                          bool reviewerOnly) {
  const auto* object = block.ifObject();
  if (object == nullptr ||
      !hasExactKeys(*object, {"attributes", "bounds", "interactive", "localRef", "tagName", "text"})) {
    return refused("visible-text-block-invalid");
  }
  const auto* localRef = block.findString("localRef");
  if (localRef == nullptr || !isBoundedIdentifier(*localRef) || !seenReferences.insert(*localRef).second) {
    return refused("visible-text-block-invalid");
  }
  const auto* tagName = block.findString("tagName");
  const auto* text = block.findString("text");
  const auto* interactive = block.find("interactive")->ifBool();
  if (tagName == nullptr || tagName->empty() || tagName->size() > kTagNameMaximumBytes || text == nullptr ||
      foundation::text::utf16Length(*text) > static_cast<std::size_t>(kVisibleTextMaximumNodeCharacters) ||
      interactive == nullptr) {
    return refused("visible-text-block-invalid");
  }
  auto attributes = parseAttributes(block.find("attributes"), reviewerOnly);
  if (!attributes) return std::unexpected(std::move(attributes.error()));
  auto bounds = parseBounds(block.find("bounds"));
  if (!bounds) return std::unexpected(std::move(bounds.error()));
  const auto length = visibleTextMarkupLength(*tagName, *localRef, *attributes, *text);
  JsonObject semantic{{"frameId", frame.frameID},
                      {"tagName", *tagName},
                      {"text", *text},
                      {"interactive", *interactive},
                      {"attributes", std::move(*attributes)},
                      {"bounds", std::move(*bounds)}};
  return ParsedVisibleTextBlock{{frame.frameID + '\x1f' + frame.loaderID + '\x1f' + *localRef,
                                 {frame.frameID, frame.loaderID, *localRef},
                                 std::move(semantic)},
                                length};
}

bool withinBytes(const std::string* text) { return text != nullptr && text->size() <= kDocumentTextMaximumBytes; }

}  // namespace

std::int64_t visibleTextMarkupLength(std::string_view tagName, std::string_view localReference,
                                     const JsonObject& attributes, std::string_view text) {
  std::string line = "<" + std::string(tagName) + " node_id=\"" + std::string(localReference) + "\"";
  for (const auto& [name, value] : attributes) {
    const auto* string = value.ifString();
    const auto* flag = value.ifBool();
    line += " " + name + "=\"" + escapedMarkup(string != nullptr ? *string : (flag != nullptr && *flag ? "true" : "")) +
            "\"";
  }
  line += ">" + escapedMarkup(text) + "</" + std::string(tagName) + ">";
  return static_cast<std::int64_t>(foundation::text::utf16Length(line));
}

std::expected<BrowserVisibleTextFrameProjection, Failure> CorvaneZurireviVisibleTextProjector::project(
    const Json& response, const BrowserPageFrame& frame, std::int64_t maximumCharacters, std::int64_t maximumElements,
    bool reviewerOnly) {
  const auto* answer = response.ifObject();
  const auto* result = answer != nullptr && !answer->empty() && !answer->contains("exceptionDetails")
                           ? response.find("result")
                           : nullptr;
  const auto* value = result != nullptr && result->ifObject() != nullptr && result->findString("type") != nullptr &&
                              *result->findString("type") == "object"
                          ? result->find("value")
                          : nullptr;
  if (value == nullptr || value->ifObject() == nullptr || value->ifObject()->empty()) {
    return refused("runtime-result-shape-invalid");
  }
  const auto schema = integerOf(value->find("schemaVersion"));
  const auto* documentURL = value->findString("documentURL");
  const auto* title = value->findString("title");
  const auto* blocks = value->find("blocks") != nullptr ? value->find("blocks")->ifArray() : nullptr;
  const auto examined = integerOf(value->find("examinedCandidateCount"));
  const auto emitted = integerOf(value->find("emittedElementCount"));
  const auto serialized = integerOf(value->find("serializedCharacters"));
  const auto* reasons = value->find("truncationReasons");
  if (schema != 1 || !withinBytes(documentURL) || *documentURL != frame.url || !withinBytes(title) ||
      blocks == nullptr || static_cast<std::int64_t>(blocks->size()) > maximumElements || !examined ||
      *examined < static_cast<std::int64_t>(blocks->size()) || emitted != static_cast<std::int64_t>(blocks->size()) ||
      !serialized || *serialized < 0 || *serialized > maximumCharacters || reasons == nullptr ||
      reasons->ifArray() == nullptr) {
    return refused("runtime-result-shape-invalid");
  }
  auto viewport = parseViewport(value->find("viewport"));
  if (!viewport) return std::unexpected(std::move(viewport.error()));
  BrowserVisibleTextFrameProjection projection{frame, *title, std::move(*viewport), {}, *examined, *serialized, {}};
  for (const auto& entry : *reasons->ifArray()) {
    const auto* text = entry.ifString();
    const auto reason = text != nullptr ? truncationReasonNamed(*text) : std::nullopt;
    if (reason != BrowserVisibleTextTruncationReason::characterLimit &&
        reason != BrowserVisibleTextTruncationReason::elementLimit) {
      return refused("visible-text-truncation-reason-invalid");
    }
    if (std::ranges::find(projection.truncationReasons, *reason) != projection.truncationReasons.end()) {
      return refused("duplicate-truncation-reason");
    }
    projection.truncationReasons.push_back(*reason);
  }
  std::set<std::string, std::less<>> seenReferences;
  std::int64_t counted = 0;
  for (const auto& block : *blocks) {
    auto parsed = parseBlock(block, frame, seenReferences, reviewerOnly);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    // One line break before every block but the first.
    counted += parsed->serializedCharacters + (projection.candidates.empty() ? 0 : 1);
    projection.candidates.push_back(std::move(parsed->candidate));
  }
  if (counted != projection.serializedCharacters) return refused("visible-text-character-accounting-invalid");
  return projection;
}

}  // namespace browser_provider
