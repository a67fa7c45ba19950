#include "browser_provider/page_session/clipboard/clipboard_items.hpp"

#include <algorithm>
#include <array>

#include "foundation/text/base64.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

std::unexpected<BrowserProgramFailure> refused(std::string_view text) {
  return std::unexpected(BrowserProgramFailure::workerProtocolViolation(std::string(text)));
}

constexpr std::array<std::string_view, 3> kPresentationStyles{"unspecified", "inline", "attachment"};

bool isBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::expected<JsonObject, BrowserProgramFailure> normalisedEntry(const Json& entry) {
  const std::string* mimeType = entry.findString("mime_type");
  if (mimeType == nullptr || mimeType->empty()) return refused(clipboard_refusal::mimeTypeRequired);
  // A member counts only when it is a string.
  const std::string* text = entry.findString("text");
  const std::string* base64 = entry.findString("base64");
  if ((text == nullptr) == (base64 == nullptr)) return refused(clipboard_refusal::oneRepresentationRequired);
  if (text != nullptr) return JsonObject{{"mime_type", *mimeType}, {"text", *text}};
  if (!isClipboardBase64(*base64)) return refused(clipboard_refusal::base64Invalid);
  return JsonObject{{"mime_type", *mimeType}, {"base64", *base64}};
}

std::expected<JsonObject, BrowserProgramFailure> normalisedItem(const Json& item) {
  const Json* entriesMember = item.find("entries");
  const JsonArray* entries = entriesMember != nullptr ? entriesMember->ifArray() : nullptr;
  if (entries == nullptr || entries->empty()) return refused(clipboard_refusal::entriesRequired);
  JsonObject normalised;
  if (const Json* style = item.find("presentation_style"); style != nullptr && !style->isNull()) {
    const std::string* name = style->ifString();
    if (name == nullptr || std::ranges::find(kPresentationStyles, *name) == kPresentationStyles.end()) {
      return refused(clipboard_refusal::presentationStyleInvalid);
    }
    normalised.emplace("presentation_style", *name);
  }
  JsonArray normalisedEntries;
  normalisedEntries.reserve(entries->size());
  for (const Json& entry : *entries) {
    auto kept = normalisedEntry(entry);
    if (!kept) return std::unexpected(std::move(kept).error());
    normalisedEntries.emplace_back(std::move(*kept));
  }
  normalised.emplace("entries", std::move(normalisedEntries));
  return normalised;
}

}  // namespace

bool isClipboardBase64(std::string_view text) {
  std::string characters;
  characters.reserve(text.size() + 2);
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ') characters.push_back(c);
  }
  if (characters.size() % 4 == 0) {
    for (int padding = 0; padding < 2 && !characters.empty() && characters.back() == '='; ++padding) {
      characters.pop_back();
    }
  }
  if (characters.size() % 4 == 1 || !std::ranges::all_of(characters, isBase64Character)) return false;
  characters.append((4 - characters.size() % 4) % 4, '=');
  return foundation::base64Decode(characters).has_value();
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> validateClipboardItems(const Json& items) {
  const JsonArray* array = items.ifArray();
  if (array == nullptr || array->empty()) return refused(clipboard_refusal::itemsRequired);
  JsonArray normalised;
  normalised.reserve(array->size());
  for (const Json& item : *array) {
    auto kept = normalisedItem(item);
    if (!kept) return std::unexpected(std::move(kept).error());
    normalised.emplace_back(std::move(*kept));
  }
  return BrowserProgramJSONValue(std::move(normalised));
}

}  // namespace browser_provider
