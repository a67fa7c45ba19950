#pragma once
// Read trees for the search tests, built by hand: candidates with their parent links, frames and
// visibility, as a search read would leave them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/search/search_tree_reader.hpp"

namespace wayfern::testing {

class SearchTreeBuilder {
 public:
  static constexpr platform::DesktopRect kWindowFrame{100, 200, 800, 600};

  SearchTreeBuilder() {
    read_.tree.windowID = 7;
    read_.tree.processID = 42;
    read_.tree.windowFrame = kWindowFrame;
  }

  // A candidate under `parent` (a root without one), visible with bounds at `frame`; answers its index.
  std::int64_t add(std::string id, std::string role, std::optional<std::string> title = std::nullopt,
                   std::optional<std::int64_t> parent = std::nullopt,
                   std::optional<platform::DesktopRect> frame = platform::DesktopRect{110, 210, 50, 20}) {
    MacOSComputerElementCandidate candidate;
    candidate.id = std::move(id);
    candidate.facts.role = std::move(role);
    candidate.facts.title = std::move(title);
    candidate.frame = frame;
    candidate.visibleFrame = frame;
    candidate.exposesBounds = frame.has_value();
    auto& tree = read_.tree;
    const auto index = static_cast<std::int64_t>(tree.candidates.size());
    tree.candidates.push_back(std::move(candidate));
    if (parent) {
      tree.candidates[static_cast<std::size_t>(*parent)].childIndices.push_back(index);
    } else {
      tree.rootCandidateIndices.push_back(index);
    }
    return index;
  }
  MacOSComputerElementCandidate& at(std::int64_t index) { return read_.tree.candidates[static_cast<std::size_t>(index)]; }
  MacOSComputerSearchTreeRead& read() { return read_; }
  MacOSComputerVisibleTree& tree() { return read_.tree; }

 private:
  MacOSComputerSearchTreeRead read_;
};

}  // namespace wayfern::testing
