#include "app/computer_use/element_model/element_digests.hpp"

#include <algorithm>
#include <unordered_map>

#include "app/computer_use/element_model/element_text.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kMaximumAncestorRevisions = 8;
constexpr std::string_view kUnitSeparator = "\x1F";

// Sorted by Unicode scalar value: for well-formed UTF-8 that is the order of the bytes as unsigned.
std::string sortedJoined(std::vector<std::string> texts, std::string_view separator) {
  std::sort(texts.begin(), texts.end());
  return joinedTexts(texts, separator);
}

std::vector<std::string> stateParts(std::uint32_t windowID, const MacOSComputerElementFacts& facts) {
  const auto orEmpty = [](const std::optional<std::string>& text) { return text.value_or(std::string()); };
  std::string enabled;
  if (facts.enabled) enabled = *facts.enabled ? "true" : "false";
  std::string range;
  if (facts.selectedTextRange) {
    range = std::to_string(facts.selectedTextRange->location) + "," + std::to_string(facts.selectedTextRange->length);
  }
  return {std::to_string(windowID), orEmpty(facts.identifier), facts.role,          orEmpty(facts.subrole),
          orEmpty(facts.title),     orEmpty(facts.value),      orEmpty(facts.description), orEmpty(facts.help),
          orEmpty(facts.selectedText), std::move(enabled),     std::move(range)};
}

bool sameElement(const ComputerElementReferenceDescriptor& candidate, const ComputerElementReferenceDescriptor& stored) {
  if (!candidate.retainedIdentity || !stored.retainedIdentity) return false;
  if (!MacOSComputerNativeElementIdentity::elementOf(*stored.retainedIdentity)) return false;
  return stored.retainedIdentity->native->sameElement(*candidate.retainedIdentity->native);
}

template <class AncestorRevision>
std::optional<ComputerElementReferenceDescriptor> descriptorOf(const MacOSComputerSemanticPath& path, std::uint32_t windowID,
                                                               std::int32_t processID, const AncestorRevision& ancestorRevision) {
  const MacOSComputerElementCandidate& target = path.target.source;
  auto elementID = ComputerAccessibilityElementID::parse(target.id);
  if (!elementID) return std::nullopt;
  ComputerElementReferenceAnchor anchor;
  anchor.identifier = normalizedLabelText(target.facts.identifier);
  anchor.role = target.facts.role;
  anchor.subrole = target.facts.subrole;
  anchor.labelRevision = labelRevision(target);
  const auto ancestors = path.ancestors.innermost(kMaximumAncestorRevisions);
  anchor.ancestorRevisions.reserve(ancestors.size());
  for (const MacOSComputerSemanticCandidate* ancestor : ancestors) {
    if (auto revision = ancestorRevision(*ancestor)) anchor.ancestorRevisions.push_back(std::move(*revision));
  }
  return ComputerElementReferenceDescriptor{windowID,
                                            processID,
                                            std::move(*elementID),
                                            stateRevision(windowID, target.facts),
                                            std::move(anchor),
                                            target.retainedIdentity};
}

}  // namespace

std::optional<std::string> normalizedLabelText(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string collapsed = collapsedWhiteSpace(*text);
  if (collapsed.empty()) return std::nullopt;
  return collapsed;
}

std::string lengthPrefixedParts(const std::vector<std::string>& parts) {
  std::size_t length = parts.size() * 4;
  for (const auto& part : parts) length += part.size();
  std::string out;
  out.reserve(length);
  for (std::size_t index = 0; index < parts.size(); ++index) {
    if (index > 0) out += '|';
    out += std::to_string(parts[index].size());
    out += ':';
    out += parts[index];
  }
  return out;
}

std::optional<std::string> labelRevision(const MacOSComputerElementCandidate& candidate) {
  // The non-blank texts, collapsed and joined, written into one string.
  std::string joined;
  const auto add = [&joined](const std::optional<std::string>& text) {
    if (!text) return;
    const std::size_t before = joined.size();
    if (before > 0) joined += kUnitSeparator;
    const std::size_t start = joined.size();
    appendCollapsedWhiteSpace(joined, *text);
    if (joined.size() == start) joined.resize(before);
  };
  add(candidate.facts.identifier);
  add(candidate.facts.title);
  add(candidate.facts.description);
  add(candidate.facts.help);
  for (const auto& text : candidate.descendantText) add(text);
  if (joined.empty()) return std::nullopt;
  return ComputerAccessibilityContentRevision::digesting(joined).rawValue();
}

std::string stateRevision(std::uint32_t windowID, const MacOSComputerElementFacts& facts) {
  return ComputerAccessibilityContentRevision::digesting(lengthPrefixedParts(stateParts(windowID, facts))).rawValue();
}

ComputerAccessibilityElementSignature elementSignature(std::uint32_t windowID, const std::optional<std::string>& elementID,
                                                       const MacOSComputerElementFacts& facts) {
  std::vector<std::string> state = stateParts(windowID, facts);
  std::vector<std::string> parts{std::move(state.front())};
  if (elementID) parts.push_back(*elementID);
  parts.insert(parts.end(), std::make_move_iterator(state.begin() + 1), std::make_move_iterator(state.end()));
  parts.push_back(sortedJoined(facts.actionNames, kUnitSeparator));
  std::vector<std::string> settable;
  for (const auto& attribute : facts.settableAttributes) {
    settable.push_back(attribute.name + ":" + std::string(foundation::caseName(attribute.valueType)));
  }
  parts.push_back(sortedJoined(std::move(settable), kUnitSeparator));
  std::vector<std::string> axes;
  for (const auto axis : facts.scrollAxes) axes.emplace_back(foundation::caseName(axis));
  parts.push_back(sortedJoined(std::move(axes), ","));
  return ComputerAccessibilityElementSignature::digest(lengthPrefixedParts(parts));
}

std::optional<ComputerElementReferenceDescriptor> referenceDescriptor(const MacOSComputerSemanticPath& path,
                                                                      std::uint32_t windowID, std::int32_t processID) {
  return descriptorOf(path, windowID, processID,
                      [](const MacOSComputerSemanticCandidate& ancestor) { return labelRevision(ancestor.source); });
}

MacOSComputerReferenceDescriptors referenceDescriptors(const MacOSComputerSemanticPaths& paths, std::uint32_t windowID,
                                                       std::int32_t processID) {
  // The paths of one tree share their ancestor nodes; each node's label revision is made once.
  std::unordered_map<const MacOSComputerSemanticCandidate*, std::optional<std::string>> revisions;
  const auto revisionOf = [&revisions](const MacOSComputerSemanticCandidate& ancestor) {
    auto [entry, added] = revisions.try_emplace(&ancestor);
    if (added) entry->second = labelRevision(ancestor.source);
    return entry->second;
  };
  MacOSComputerReferenceDescriptors descriptors;
  for (const auto& [id, path] : paths) {
    if (auto descriptor = descriptorOf(path, windowID, processID, revisionOf)) {
      descriptors.emplace_hint(descriptors.end(), id, std::move(*descriptor));
    }
  }
  return descriptors;
}

bool descriptorMatches(const ComputerElementReferenceDescriptor& candidate, const ComputerElementReferenceDescriptor& stored,
                       bool exact) {
  const ComputerElementReferenceAnchor& mine = candidate.anchor;
  const ComputerElementReferenceAnchor& theirs = stored.anchor;
  if (stored.retainedIdentity) {
    return sameElement(candidate, stored) && mine.role == theirs.role && mine.subrole == theirs.subrole;
  }
  if (exact) return mine == theirs;
  return ComputerElementReferenceAnchor::matches(mine, theirs);
}

std::vector<std::string> mismatchedFields(const ComputerElementReferenceDescriptor& candidate,
                                          const ComputerElementReferenceDescriptor& stored) {
  std::vector<std::string> fields;
  if (stored.retainedIdentity && !sameElement(candidate, stored)) fields.emplace_back("nativeElementIdentity");
  if (candidate.anchor.identifier != stored.anchor.identifier) fields.emplace_back("identifier");
  if (candidate.anchor.role != stored.anchor.role) fields.emplace_back("role");
  if (candidate.anchor.subrole != stored.anchor.subrole) fields.emplace_back("subrole");
  if (candidate.anchor.labelRevision != stored.anchor.labelRevision) fields.emplace_back("labelRevision");
  if (candidate.anchor.ancestorRevisions != stored.anchor.ancestorRevisions) fields.emplace_back("ancestorRevisions");
  return fields;
}

}  // namespace wayfern
