#include "app/computer_use/search/search_matching.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "app/computer_use/element_model/element_text.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

const icu::Normalizer2& searchNormalizer(const icu::Normalizer2* (*instance)(UErrorCode&), const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = instance(status);
  if (U_FAILURE(status) || normalizer == nullptr) foundation::contractViolation(name);
  return *normalizer;
}

const icu::Normalizer2& searchDecomposition() {
  static const icu::Normalizer2& normalizer = searchNormalizer(&icu::Normalizer2::getNFDInstance, "ICU has no NFD");
  return normalizer;
}
const icu::Normalizer2& searchComposition() {
  static const icu::Normalizer2& normalizer = searchNormalizer(&icu::Normalizer2::getNFCInstance, "ICU has no NFC");
  return normalizer;
}
const icu::Normalizer2& searchCompatibility() {
  static const icu::Normalizer2& normalizer = searchNormalizer(&icu::Normalizer2::getNFKCInstance, "ICU has no NFKC");
  return normalizer;
}

// Wide and narrow forms (full-width Latin, the ideographic space, half-width katakana) become their
// ordinary forms; every other character stays.
icu::UnicodeString widthFolded(const icu::UnicodeString& text) {
  icu::UnicodeString folded;
  for (std::int32_t index = 0; index < text.length();) {
    const UChar32 scalar = text.char32At(index);
    index += U16_LENGTH(scalar);
    const auto type = u_getIntPropertyValue(scalar, UCHAR_DECOMPOSITION_TYPE);
    icu::UnicodeString ordinary;
    if ((type == U_DT_WIDE || type == U_DT_NARROW) && searchCompatibility().getDecomposition(scalar, ordinary)) {
      folded.append(ordinary);
    } else {
      folded.append(scalar);
    }
  }
  return folded;
}

std::string foldedSearchText(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  const icu::UnicodeString decomposed = searchDecomposition().normalize(widthFolded(source), status);
  icu::UnicodeString kept;
  for (std::int32_t index = 0; index < decomposed.length();) {
    const UChar32 scalar = decomposed.char32At(index);
    index += U16_LENGTH(scalar);
    if (u_charType(scalar) != U_NON_SPACING_MARK) kept.append(scalar);
  }
  kept.foldCase(U_FOLD_CASE_DEFAULT);
  const icu::UnicodeString composed = searchComposition().normalize(kept, status);
  if (U_FAILURE(status)) foundation::contractViolation("ICU could not normalise a search text");
  std::string out;
  composed.toUTF8String(out);
  return out;
}

bool isPlainASCII(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Letters lowered; nothing else of ASCII folds.
std::string foldedASCII(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string_view> spaceSeparatedTokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  for (std::size_t start = 0; start <= text.size();) {
    const auto end = std::min(text.find(' ', start), text.size());
    if (end > start) tokens.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

}  // namespace

std::string normalizeSearchText(std::string_view text) {
  // Most element texts are ASCII: ICU is needed only beyond it.
  return collapsedWhiteSpace(isPlainASCII(text) ? foldedASCII(text) : foldedSearchText(text));
}

MacOSComputerSearchMatchSet MacOSComputerSearchMatchSet::match(
    std::string_view query, const std::vector<MacOSComputerElementCandidate>& candidates) {
  const auto normalizedQuery = normalizeSearchText(query);
  const auto tokens = spaceSeparatedTokens(normalizedQuery);
  std::vector<const std::string*> exact;
  std::vector<const std::string*> containing;
  std::vector<std::string> texts;
  for (const auto& candidate : candidates) {
    texts.clear();
    for (const auto& part : textParts(candidate.facts)) texts.push_back(normalizeSearchText(part));
    for (const auto& descendant : candidate.descendantText) texts.push_back(normalizeSearchText(descendant));
    std::erase_if(texts, [](const std::string& text) { return text.empty(); });
    if (normalizedQuery.empty()) continue;
    if (std::ranges::find(texts, normalizedQuery) != texts.end()) {
      exact.push_back(&candidate.id);
      continue;
    }
    const bool contains = std::ranges::any_of(texts, [&](const std::string& text) {
      if (text.find(normalizedQuery) != std::string::npos) return true;
      return tokens.size() >= 2 &&
             std::ranges::all_of(tokens, [&](std::string_view token) { return text.find(token) != std::string::npos; });
    });
    if (contains) containing.push_back(&candidate.id);
  }
  MacOSComputerSearchMatchSet set;
  set.truncated = exact.size() + containing.size() > kMaximumMatches;
  for (const auto* id : exact) {
    if (set.matchKindsByElementID.size() >= kMaximumMatches) break;
    set.matchKindsByElementID.emplace(*id, ComputerSearchMatchKind::exact);
  }
  for (const auto* id : containing) {
    if (set.matchKindsByElementID.size() >= kMaximumMatches) break;
    set.matchKindsByElementID.emplace(*id, ComputerSearchMatchKind::contains);
  }
  return set;
}

MacOSComputerSearchMatchSets matchSearchQueries(const std::vector<ComputerSearchQuery>& queries,
                                                const std::vector<MacOSComputerElementCandidate>& candidates) {
  MacOSComputerSearchMatchSets sets;
  for (std::size_t index = 0; index < queries.size(); ++index) {
    sets.emplace(static_cast<std::int64_t>(index), MacOSComputerSearchMatchSet::match(queries[index].text, candidates));
  }
  return sets;
}

bool hasAnySearchMatch(const MacOSComputerSearchMatchSets& matches) {
  return std::ranges::any_of(matches, [](const auto& entry) { return !entry.second.matchKindsByElementID.empty(); });
}

}  // namespace wayfern
