#include "app/computer_use/accessibility_read/read_accessibility_executor.hpp"

#include <algorithm>
#include <set>

#include "app/computer_use/accessibility_read/field_page.hpp"
#include "app/computer_use/element_model/element_digests.hpp"
#include "app/computer_use/element_model/element_text.hpp"
#include "app/computer_use/element_model/macos_computer_semantic_candidate.hpp"
#include "app/computer_use/window_resolution/target_window_record.hpp"

namespace wayfern {

namespace {

using ItemFailure = ComputerAccessibilityReadItemFailure;
using FieldSets = std::map<std::string, ComputerAccessibilityTextExclusions, std::less<>>;

std::string_view pageScrollActionName(ComputerAccessibilityPageScrollDirection direction) {
  switch (direction) {
    case ComputerAccessibilityPageScrollDirection::up: return "AXScrollUpByPage";
    case ComputerAccessibilityPageScrollDirection::down: return "AXScrollDownByPage";
    case ComputerAccessibilityPageScrollDirection::left: return "AXScrollLeftByPage";
    case ComputerAccessibilityPageScrollDirection::right: return "AXScrollRightByPage";
  }
  return {};
}

// Page scrolling is offered as directions, not as the actions behind them.
std::vector<std::string> actionsWithoutPageScrolls(const MacOSComputerElementFacts& facts) {
  std::vector<std::string> actions;
  for (const auto& name : facts.actionNames) {
    const bool pages = std::ranges::any_of(facts.pageScrollDirections,
                                           [&](auto direction) { return pageScrollActionName(direction) == name; });
    if (!pages) actions.push_back(name);
  }
  return actions;
}

std::optional<std::string> fieldText(const MacOSComputerElementCandidate& candidate, ComputerAccessibilityTextField field) {
  const auto& facts = candidate.facts;
  switch (field) {
    case ComputerAccessibilityTextField::title: return facts.title;
    case ComputerAccessibilityTextField::value: return facts.value;
    case ComputerAccessibilityTextField::description: return facts.description;
    case ComputerAccessibilityTextField::help: return facts.help;
    case ComputerAccessibilityTextField::selectedText: return facts.selectedText;
    case ComputerAccessibilityTextField::content: {
      auto text = candidate.searchableText();
      if (text.empty()) return std::nullopt;
      return text;
    }
  }
  return std::nullopt;
}

struct ElementBuild {
  const std::set<std::string, std::less<>>& described;
  const std::map<std::string, std::int64_t, std::less<>>& requestIndexByElementID;
  const FieldSets& fieldSets;
  std::uint32_t windowID;
  platform::DesktopRect windowFrame;
  std::int64_t budget = MacOSComputerReadAccessibilityExecutor::kTextBudget;

  std::vector<ComputerAccessibilityReadElement> build(const std::vector<MacOSComputerSemanticCandidate>& nodes) {
    std::vector<ComputerAccessibilityReadElement> elements;
    for (const auto& node : nodes) {
      const auto& candidate = node.source;
      if (!described.contains(candidate.id)) continue;
      const auto& facts = candidate.facts;
      ComputerAccessibilityReadElement element;
      const auto fields = fieldSets.find(candidate.id);
      const auto description =
          candidate.description(fields != fieldSets.end() ? fields->second : ComputerAccessibilityTextExclusions{}, budget);
      element.description = description.line;
      element.detailsTruncated = description.truncated;
      if (facts.selectedText || facts.selectedTextRange || facts.selectedTextRanges) {
        ComputerAccessibilityTextSelection selection;
        if (facts.selectedText) {
          const auto cut = budgetedText(facts.selectedText, MacOSComputerReadAccessibilityExecutor::kSelectedTextLimit, budget);
          selection.text = cut.text;
          selection.textTruncated = cut.truncated;
        }
        selection.range = facts.selectedTextRange;
        selection.ranges = facts.selectedTextRanges;
        element.textSelection = std::move(selection);
      }
      const auto signature = [&] { return elementSignature(windowID, candidate.id, facts); };
      if (const auto requested = requestIndexByElementID.find(candidate.id); requested != requestIndexByElementID.end()) {
        element.id = candidate.id;
        element.signature = signature();
        element.requestIndex = requested->second;
        element.capabilities = ComputerAccessibilityCapabilities{actionsWithoutPageScrolls(facts), facts.settableAttributes,
                                                                 facts.pageScrollDirections};
        element.focused = facts.focused;
        element.selected = facts.selected;
      } else if (isInteractive(facts) || element.detailsTruncated) {
        element.id = candidate.id;
        element.signature = signature();
      }
      if (candidate.exposesBounds && candidate.frame && candidate.frame->width > 0 && candidate.frame->height > 0) {
        const auto& frame = *candidate.frame;
        element.bounds = ComputerWindowLocalBounds{frame.x - windowFrame.x, frame.y - windowFrame.y, frame.width, frame.height};
      }
      element.children = build(node.children);
      element.nativeValueEvidence = facts.nativeValueEvidence;
      element.url = facts.url;
      elements.push_back(std::move(element));
    }
    return elements;
  }
};

}  // namespace

std::expected<ComputerReadAccessibilityResult, ComputerInspectFailure> MacOSComputerReadAccessibilityExecutor::execute(
    const ComputerReadAccessibilityRequest& request, std::stop_token cancellation) const {
  FOUNDATION_TRY(read, pathReader_.read(request.windowID, request.elementIDs, std::nullopt, cancellation));
  FOUNDATION_TRY(record, readTargetWindow(windows_, request.windowID));
  if (record.processID != read.processID) {
    return std::unexpected(ComputerInspectFailure(ComputerInspectFailure::Case::windowOwnerInvalid, request.windowID));
  }
  return buildResult(request, read, record.processID);
}

ComputerReadAccessibilityResult MacOSComputerReadAccessibilityExecutor::buildResult(
    const ComputerReadAccessibilityRequest& request, const MacOSComputerRequestedPathRead& read, std::int32_t processID) {
  std::set<std::string, std::less<>> preserved;
  for (const auto& [id, index] : read.requestIndexByElementID) preserved.insert(id);
  const auto trees = buildTree(read.rootCandidateIndices, read.candidates, std::nullopt, preserved, read.windowFrame);
  const auto paths = flattenTrees(read.candidates, read.rootCandidateIndices);
  const auto idText = [&](std::int64_t index) { return request.elementIDs[static_cast<std::size_t>(index)].rawValue(); };
  const auto requestCount = static_cast<std::int64_t>(request.elementIDs.size());

  // Failures: the read's, then ids without a path, then ids whose stored identity no longer matches.
  auto failures = read.failuresByRequestIndex;
  std::map<std::string, ComputerElementReferenceDescriptor, std::less<>> current;
  for (std::int64_t index = 0; index < requestCount; ++index) {
    if (failures.contains(index)) continue;
    const auto& id = idText(index);
    const auto path = paths.find(id);
    if (path == paths.end()) {
      failures[index] = read.truncated ? ItemFailure::elementResolutionIncomplete : ItemFailure::elementUnavailable;
      continue;
    }
    const auto descriptor = referenceDescriptor(path->second, request.windowID, processID);
    const auto stored = request.identityDescriptorsByElementID.find(id);
    if (stored != request.identityDescriptorsByElementID.end() && (!descriptor || *descriptor != stored->second)) {
      failures[index] = ItemFailure::elementUnavailable;
      continue;
    }
    if (descriptor) current.emplace(id, *descriptor);
  }

  std::set<std::string, std::less<>> described;
  for (std::int64_t index = 0; index < requestCount; ++index) {
    if (failures.contains(index)) continue;
    const auto path = paths.find(idText(index));
    if (path == paths.end()) continue;
    described.insert(path->second.target.source.id);
    const auto& ancestors = path->second.ancestors;
    for (const auto* ancestor : ancestors.innermost(ancestors.size())) described.insert(ancestor->source.id);
  }
  FieldSets fieldSets;
  for (const auto& fieldRead : request.fieldReads) {
    auto& fields = fieldSets[fieldRead.elementID.rawValue()];
    if (std::ranges::find(fields, fieldRead.field) == fields.end()) fields.push_back(fieldRead.field);
  }

  ComputerReadAccessibilityResult result;
  result.windowID = request.windowID;
  ElementBuild elements{described, read.requestIndexByElementID, fieldSets, request.windowID, read.windowFrame};
  result.elements = elements.build(trees);

  std::map<std::string, ItemFailure, std::less<>> failuresByID;
  for (const auto& [index, failure] : failures) {
    if (index >= 0 && index < requestCount) failuresByID.emplace(idText(index), failure);
  }
  for (const auto& fieldRead : request.fieldReads) {
    const auto& id = fieldRead.elementID.rawValue();
    ComputerAccessibilityFieldReadResult field;
    field.id = id;
    field.field = fieldRead.field;
    if (const auto failed = failuresByID.find(id); failed != failuresByID.end()) {
      field.failure = failed->second;
    } else if (const auto path = paths.find(id); path != paths.end()) {
      const auto text = fieldText(path->second.target.source, fieldRead.field);
      if (text) {
        field = readFieldPage(*text, fieldRead);
      } else {
        field.failure = ItemFailure::attributeUnavailable;
      }
    } else {
      field.failure = ItemFailure::elementUnavailable;
    }
    result.fields.push_back(std::move(field));
  }
  for (const auto& [index, failure] : failures) {
    if (index >= 0 && index < requestCount) result.unresolved.push_back({idText(index), index, failure});
  }
  result.treeTruncated = read.truncated;
  result.currentElementDescriptors = std::move(current);
  return result;
}

}  // namespace wayfern
