#pragma once
// The shape every answer to one of the provider's forms shares: a non-empty object with a text
// "action" of "accept", "decline" or "cancel", where only an accept may carry content. Each form reads
// its content and metadata itself and reports a refusal under its own failure with the evidence here.
#include <expected>
#include <initializer_list>
#include <string_view>

#include "foundation/json/json.hpp"

namespace browser_provider {

struct BrowserElicitationAnswer {
  enum class Action { accept, decline, cancel };

  Action action;
  const foundation::Json* content;  // the "content" member; null pointer when absent
  const foundation::Json* meta;     // the "_meta" member; null pointer when absent
};

inline constexpr std::string_view kElicitationResultInvalid = "elicitation-result-invalid";
inline constexpr std::string_view kElicitationActionInvalid = "elicitation-action-invalid";
inline constexpr std::string_view kElicitationNonacceptContentPresent = "elicitation-nonaccept-content-present";
inline constexpr std::string_view kElicitationAcceptedContentInvalid = "elicitation-accepted-content-invalid";

// The answer, pointing into `result`; or the evidence of the first rule it breaks: not a non-empty
// object with a text "action", an unknown action, a decline or cancel whose content is not null.
std::expected<BrowserElicitationAnswer, std::string_view> readElicitationAnswer(const foundation::Json& result);

// True when `value` is an object whose member names are exactly `names`.
bool hasExactlyMembers(const foundation::Json* value, std::initializer_list<std::string_view> names);

}  // namespace browser_provider
