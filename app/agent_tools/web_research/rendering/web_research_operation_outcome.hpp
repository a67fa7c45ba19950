#pragma once
// The answer of one web research operation before the run assembles the call's reply: its content
// items, whether it produced the evidence it was asked for, the host its reference points at (set by
// the run, never by the rendering) and whether a search answer was only partly usable.
#include <optional>
#include <string>
#include <vector>

#include "app/agent_tools/web_research/records/web_research_answer.hpp"

namespace wayfern {

struct WebResearchOperationOutcome {
  std::vector<WebResearchContentItem> items;
  bool success = false;
  std::optional<std::string> host;
  bool partial = false;

  // An answer of the rendering: no host yet.
  static WebResearchOperationOutcome answered(std::vector<WebResearchContentItem> items,
                                              bool success, bool partial = false) {
    WebResearchOperationOutcome outcome;
    outcome.items = std::move(items);
    outcome.success = success;
    outcome.partial = partial;
    return outcome;
  }
  // A failed operation: its failure text alone.
  static WebResearchOperationOutcome failure(std::string text) {
    return answered({WebResearchContentItem::text(std::move(text))}, false);
  }

  friend bool operator==(const WebResearchOperationOutcome&, const WebResearchOperationOutcome&) = default;
};

}  // namespace wayfern
