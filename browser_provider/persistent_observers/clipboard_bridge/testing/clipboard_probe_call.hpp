#pragma once
// For tests: what a page does with the clipboard bridge's confirmation. The confirmation has the bridge
// call its binding with a probe; a scripted page reads the binding name and the probe from the expression
// and queues the binding call's event, as the browser reports it, from the context it chooses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace browser_provider::testing {

struct ClipboardProbeCall {
  std::string bindingName;
  std::string probe;
};

namespace clipboard_probe_detail {
// The text between `before` and the next double quote, from `from` on.
inline std::optional<std::string> quotedAfter(std::string_view text, std::string_view before) {
  const auto start = text.find(before);
  if (start == std::string_view::npos) return std::nullopt;
  const auto from = start + before.size();
  const auto end = text.find('"', from);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(from, end - from));
}
}  // namespace clipboard_probe_detail

// The probe a "Runtime.evaluate" of the bridge's confirmation asks for; nothing for any other evaluation.
inline std::optional<ClipboardProbeCall> clipboardProbeCallOf(const foundation::JsonObject& parameters) {
  const auto* expression = foundation::findString(parameters, "expression");
  if (expression == nullptr) return std::nullopt;
  auto name = clipboard_probe_detail::quotedAfter(*expression, "bridge?.bindingName !== \"");
  auto probe = clipboard_probe_detail::quotedAfter(*expression, ".probe(\"");
  if (!name || !probe) return std::nullopt;
  return ClipboardProbeCall{std::move(*name), std::move(*probe)};
}

// The binding call's parameters as the page script makes it from `context`.
inline foundation::JsonObject clipboardBindingCalled(const std::string& bindingName, std::int64_t context,
                                                     const std::string& payload) {
  return foundation::JsonObject{{"name", bindingName}, {"executionContextId", context}, {"payload", payload}};
}

inline std::string clipboardProbePayload(const ClipboardProbeCall& call) {
  return "{\"probe\":\"" + call.probe + "\"}";
}

// The event of the probe call as a subscription queue holds it.
inline foundation::Json clipboardProbeEvent(const ClipboardProbeCall& call, std::int64_t context,
                                            bool hasChildSession = false) {
  return foundation::JsonObject{{"method", "Runtime.bindingCalled"},
                                {"parameters", clipboardBindingCalled(call.bindingName, context,
                                                                      clipboardProbePayload(call))},
                                {"hasChildSession", hasChildSession}};
}

}  // namespace browser_provider::testing
