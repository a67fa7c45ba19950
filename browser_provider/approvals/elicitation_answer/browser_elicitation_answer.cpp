#include "browser_provider/approvals/elicitation_answer/browser_elicitation_answer.hpp"

#include <algorithm>

namespace browser_provider {

std::expected<BrowserElicitationAnswer, std::string_view> readElicitationAnswer(const foundation::Json& result) {
  const auto* object = result.ifObject();
  const auto* action = result.findString("action");
  if (!object || object->empty() || !action) return std::unexpected(kElicitationResultInvalid);
  const BrowserElicitationAnswer answer{.action = BrowserElicitationAnswer::Action::accept,
                                        .content = result.find("content"),
                                        .meta = result.find("_meta")};
  if (*action == "accept") return answer;
  if (*action != "decline" && *action != "cancel") return std::unexpected(kElicitationActionInvalid);
  if (answer.content && !answer.content->isNull()) return std::unexpected(kElicitationNonacceptContentPresent);
  return BrowserElicitationAnswer{.action = *action == "decline" ? BrowserElicitationAnswer::Action::decline
                                                                 : BrowserElicitationAnswer::Action::cancel,
                                  .content = answer.content,
                                  .meta = answer.meta};
}

bool hasExactlyMembers(const foundation::Json* value, std::initializer_list<std::string_view> names) {
  const auto* object = value ? value->ifObject() : nullptr;
  return object && object->size() == names.size() &&
         std::ranges::all_of(names, [object](std::string_view name) { return object->contains(name); });
}

}  // namespace browser_provider
