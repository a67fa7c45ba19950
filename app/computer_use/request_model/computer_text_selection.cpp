#include "app/computer_use/request_model/computer_text_selection.hpp"

#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

std::u16string utf16(std::string_view utf8) {
  std::u16string units;
  units.reserve(utf8.size());
  for (std::size_t position = 0; position < utf8.size();) {
    const auto decoded = foundation::text::decodeScalar(utf8, position);
    position += decoded.length;
    if (decoded.scalar > 0xFFFF) {
      const char32_t offset = decoded.scalar - 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(decoded.scalar));
    }
  }
  return units;
}

std::optional<std::string> boundedText(const foundation::Json* value, bool mayBeEmpty) {
  const auto* text = value == nullptr ? nullptr : value->ifString();
  if (text == nullptr || (!mayBeEmpty && text->empty())) return std::nullopt;
  if (foundation::text::utf16Length(*text) > ComputerTextSelection::kMaximumUTF16Units) return std::nullopt;
  return *text;
}

struct SelectionUnits {
  std::u16string text;
  std::optional<std::u16string> prefix;
  std::optional<std::u16string> suffix;
};

std::vector<ComputerTextUnitRange> literalMatches(const SelectionUnits& selection, std::u16string_view haystack) {
  std::vector<ComputerTextUnitRange> found;
  const std::size_t length = selection.text.size();
  std::size_t start = 0;
  while (found.size() < 2 && start < haystack.size()) {
    const std::size_t location = haystack.find(selection.text, start);
    if (location == std::u16string_view::npos) break;
    const bool prefixHolds = !selection.prefix ||
                             (location >= selection.prefix->size() &&
                              haystack.substr(location - selection.prefix->size(), selection.prefix->size()) == *selection.prefix);
    const std::size_t end = location + length;
    const bool suffixHolds = !selection.suffix || (haystack.size() - end >= selection.suffix->size() &&
                                                   haystack.substr(end, selection.suffix->size()) == *selection.suffix);
    if (prefixHolds && suffixHolds) {
      found.push_back({static_cast<std::int64_t>(location), static_cast<std::int64_t>(length)});
    }
    start = location + 1;
  }
  return found;
}

bool isWhiteSpaceUnit(char16_t unit) {
  // Every white-space character lies in the basic plane; a surrogate never is one.
  return (unit < 0xD800 || unit > 0xDFFF) && foundation::text::isWhiteSpace(unit);
}

}  // namespace

std::optional<ComputerTextSelection> ComputerTextSelection::fromJSONObject(const foundation::JsonObject& object) {
  auto text = boundedText(foundation::findMember(object, "text"), false);
  if (!text) return std::nullopt;
  ComputerTextSelection selection{std::move(*text), std::nullopt, std::nullopt, Kind::text};
  if (const auto* prefix = foundation::findMember(object, "prefix")) {
    selection.prefix = boundedText(prefix, true);
    if (!selection.prefix) return std::nullopt;
  }
  if (const auto* suffix = foundation::findMember(object, "suffix")) {
    selection.suffix = boundedText(suffix, true);
    if (!selection.suffix) return std::nullopt;
  }
  if (const auto* type = foundation::findMember(object, "selectionType")) {
    const auto* name = type->ifString();
    const auto kind = name == nullptr ? std::nullopt : foundation::caseFromName<Kind>(*name);
    if (!kind) return std::nullopt;
    selection.kind = *kind;
  }
  return selection;
}

std::vector<ComputerTextUnitRange> ComputerTextSelection::matchRanges(std::string_view elementText) const {
  SelectionUnits units{utf16(text), std::nullopt, std::nullopt};
  if (prefix) units.prefix = utf16(*prefix);
  if (suffix) units.suffix = utf16(*suffix);
  const std::u16string source = utf16(elementText);
  const auto mapping = ComputerVisibleTextMapping::of(source);
  const auto visible = literalMatches(units, mapping.text);
  if (visible.empty()) return literalMatches(units, source);
  std::vector<ComputerTextUnitRange> mapped;
  for (const auto& range : visible) {
    if (range.length <= 0) continue;
    if (auto sourceRange = mapping.sourceRange(range)) mapped.push_back(*sourceRange);
  }
  return mapped;
}

ComputerVisibleTextMapping ComputerVisibleTextMapping::of(std::u16string_view source) {
  ComputerVisibleTextMapping mapping;
  std::size_t position = 0;
  std::size_t previousRunEnd = 0;
  bool firstRun = true;
  while (position < source.size()) {
    while (position < source.size() && isWhiteSpaceUnit(source[position])) ++position;
    if (position == source.size()) break;
    const std::size_t runStart = position;
    while (position < source.size() && !isWhiteSpaceUnit(source[position])) ++position;
    const auto runLength = static_cast<std::int64_t>(position - runStart);
    if (!firstRun) {
      const auto visibleAt = static_cast<std::int64_t>(mapping.text.size());
      mapping.text.push_back(u' ');
      mapping.segments.push_back({{visibleAt, 1},
                                  {static_cast<std::int64_t>(previousRunEnd), static_cast<std::int64_t>(runStart - previousRunEnd)}});
    }
    const auto visibleAt = static_cast<std::int64_t>(mapping.text.size());
    mapping.text.append(source.substr(runStart, position - runStart));
    mapping.segments.push_back({{visibleAt, runLength}, {static_cast<std::int64_t>(runStart), runLength}});
    previousRunEnd = position;
    firstRun = false;
  }
  return mapping;
}

std::optional<ComputerTextUnitRange> ComputerVisibleTextMapping::sourceRange(ComputerTextUnitRange range) const {
  const std::int64_t start = range.location;
  const std::int64_t end = range.location + range.length;
  const Segment* first = nullptr;
  const Segment* last = nullptr;
  for (const auto& segment : segments) {
    if (first == nullptr && segment.visible.location + segment.visible.length > start) first = &segment;
    if (segment.visible.location < end) last = &segment;
  }
  if (first == nullptr || last == nullptr) return std::nullopt;
  if (start < first->visible.location || end > last->visible.location + last->visible.length) return std::nullopt;
  const std::int64_t sourceStart = first->source.location + (start - first->visible.location);
  const std::int64_t sourceEnd = end == last->visible.location + last->visible.length
                                     ? last->source.location + last->source.length
                                     : last->source.location + (end - last->visible.location);
  return ComputerTextUnitRange{sourceStart, sourceEnd - sourceStart};
}

}  // namespace wayfern
