#include "app/computer_use/inspect/inspect_rendering.hpp"

#include "app/computer_use/element_model/element_digests.hpp"
#include "app/computer_use/element_model/element_text.hpp"

namespace wayfern {
namespace {

std::optional<ComputerAccessibilityTextSelection> renderedTextSelection(const MacOSComputerElementFacts& facts,
                                                                        ComputerInspectRenderBudget& budget) {
  if (!facts.selectedText && !facts.selectedTextRange && !facts.selectedTextRanges) return std::nullopt;
  const auto text = budgetedText(facts.selectedText, ComputerInspectRenderBudget::kSelectedTextLimit, budget.textBudget);
  if (text.truncated) budget.truncated = true;
  return ComputerAccessibilityTextSelection{text.text, text.truncated, facts.selectedTextRange, facts.selectedTextRanges};
}

std::optional<ComputerWindowLocalBounds> windowLocalBounds(const MacOSComputerSemanticCandidate& node,
                                                           const platform::DesktopRect& windowFrame) {
  const auto& frame = node.source.visibleFrame;
  if (!node.includesBounds || !node.source.exposesBounds || !frame || frame->width <= 0 || frame->height <= 0) {
    return std::nullopt;
  }
  return ComputerWindowLocalBounds{frame->x - windowFrame.x, frame->y - windowFrame.y, frame->width, frame->height};
}

}  // namespace

std::vector<ComputerInspectElement> renderInspectElements(const std::vector<MacOSComputerSemanticCandidate>& trees,
                                                          std::uint32_t windowID, std::int32_t processID,
                                                          const MacOSComputerSemanticPaths& paths,
                                                          ComputerElementReferenceDescriptors& descriptors,
                                                          ComputerInspectRenderBudget& budget,
                                                          const platform::DesktopRect& windowFrame) {
  std::vector<ComputerInspectElement> rendered;
  for (const auto& node : trees) {
    if (budget.renderedCount >= budget.elementLimit) {
      budget.truncated = true;
      break;
    }
    ++budget.renderedCount;
    const auto& source = node.source;
    ComputerInspectElement element;
    element.id = source.id;
    const auto description = source.description({}, budget.textBudget);
    element.description = description.line;
    element.detailsTruncated = description.truncated;
    if (description.truncated) budget.truncated = true;
    element.textSelection = renderedTextSelection(source.facts, budget);
    element.children = renderInspectElements(node.children, windowID, processID, paths, descriptors, budget, windowFrame);
    if (const auto path = paths.find(source.id); path != paths.end()) {
      if (auto descriptor = referenceDescriptor(path->second, windowID, processID)) {
        descriptors.insert_or_assign(source.id, std::move(*descriptor));
      }
    }
    element.signature = elementSignature(windowID, source.id, source.facts);
    element.bounds = windowLocalBounds(node, windowFrame);
    element.offscreen = source.visibility == MacOSComputerElementVisibility::offscreen;
    element.childrenTruncated = source.childrenTruncated || element.children.size() < node.children.size();
    element.nativeValueEvidence = source.facts.nativeValueEvidence;
    element.url = source.facts.url;
    rendered.push_back(std::move(element));
  }
  return rendered;
}

}  // namespace wayfern
