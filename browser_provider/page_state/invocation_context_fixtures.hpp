#pragma once
// Contexts, targets and candidates the page-state tests share.
#include <memory>
#include <string>
#include <string_view>

#include "browser_provider/page_state/browser_program_invocation_context.hpp"

namespace browser_provider::page_state_testing {

inline BrowserProgramToolCallContext pageStateToolCallContext() {
  return BrowserProgramToolCallContext::make({"thread-1", "turn-1", "call-1", 1, "thread-1", "thread-1"}).value();
}

inline std::unique_ptr<BrowserProgramInvocationContext> newInvocationContext() {
  return std::make_unique<BrowserProgramInvocationContext>("0b7e4f5e-8a59-4c61-9d7e-2f1c9a3b5d60", pageStateToolCallContext());
}

inline BrowserPageTarget pageTab(std::int64_t tabID) { return {"instance-1", "connection-1", tabID}; }

// An element with a DOM node, described by its name and, to reach a text length, a padding member.
inline BrowserPageRevisionCandidate revisionCandidate(std::string identity, std::string name = "", std::size_t padding = 0,
                                              bool hasDOMNode = true) {
  foundation::JsonObject semantic{{"role", "button"}, {"name", name.empty() ? identity : name}};
  if (padding > 0) semantic.emplace("padding", std::string(padding, 'p'));
  BrowserPageNodeReference reference{"ax-" + identity, std::nullopt, "button", name.empty() ? identity : name};
  if (hasDOMNode) reference.backendDOMNodeID = static_cast<std::int64_t>(std::hash<std::string>{}(identity) % 100000);
  return {std::move(identity), std::move(reference), std::move(semantic)};
}

inline bool hasIdentifierForm(std::string_view identifier, std::string_view prefix) {
  if (!identifier.starts_with(prefix) || identifier.size() != prefix.size() + 36) return false;
  const std::string_view uuid = identifier.substr(prefix.size());
  for (std::size_t index = 0; index < uuid.size(); ++index) {
    const char character = uuid[index];
    const bool dash = index == 8 || index == 13 || index == 18 || index == 23;
    if (dash ? character != '-' : !((character >= '0' && character <= '9') || (character >= 'a' && character <= 'f'))) {
      return false;
    }
  }
  return true;
}

}  // namespace browser_provider::page_state_testing
