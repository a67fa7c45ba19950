#pragma once
// The rendering of a window's semantic candidate trees into inspect elements. One budget is shared by
// the whole answer, so earlier elements (pre-order) get their full text first; elements past the limit
// are left out whole, never partly rendered. Pure: it reads nothing from the target and never fails.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/computer_use/element_model/macos_computer_semantic_candidate.hpp"
#include "app/computer_use/request_model/computer_inspect_result.hpp"

namespace wayfern {

struct ComputerInspectRenderBudget {
  static constexpr std::int64_t kElementLimit = 256;
  static constexpr std::int64_t kTextBudget = 32768;
  static constexpr std::int64_t kSelectedTextLimit = 4096;

  std::int64_t elementLimit = kElementLimit;
  std::int64_t textBudget = kTextBudget;  // characters of descriptions and selected text together
  std::int64_t renderedCount = 0;
  bool truncated = false;
};

using ComputerElementReferenceDescriptors = std::map<std::string, ComputerElementReferenceDescriptor, std::less<>>;

// Descriptors are added to `descriptors` for every rendered element whose path yields one.
std::vector<ComputerInspectElement> renderInspectElements(const std::vector<MacOSComputerSemanticCandidate>& trees,
                                                          std::uint32_t windowID, std::int32_t processID,
                                                          const MacOSComputerSemanticPaths& paths,
                                                          ComputerElementReferenceDescriptors& descriptors,
                                                          ComputerInspectRenderBudget& budget,
                                                          const platform::DesktopRect& windowFrame);

}  // namespace wayfern
