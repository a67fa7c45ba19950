#include "app/bug_report/session/feedback_form_rules.hpp"

#include <algorithm>

#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

// A run of at least one scalar that is neither white space nor "@", "<" or ">".
bool isAddressRun(std::u32string_view run) {
  return !run.empty() && std::ranges::none_of(run, [](char32_t scalar) {
    return scalar == U'@' || scalar == U'<' || scalar == U'>' || foundation::text::isWhiteSpace(scalar);
  });
}

}  // namespace

bool isAcceptableFeedbackEmail(std::string_view address) {
  if (!foundation::text::isValidUTF8(address) || !hasAtMostCharacters(address, kMaximumFeedbackEmailCharacters)) {
    return false;
  }
  const std::vector<char32_t> scalars = foundation::text::scalars(address);
  const std::u32string_view text(scalars.data(), scalars.size());
  const std::size_t at = text.find(U'@');
  if (at == std::u32string_view::npos || !isAddressRun(text.substr(0, at))) return false;
  const std::u32string_view domain = text.substr(at + 1);
  if (!isAddressRun(domain)) return false;
  // Some dot of the domain has text before and after it.
  const std::size_t dot = domain.find(U'.', 1);
  return dot != std::u32string_view::npos && dot + 1 < domain.size();
}

bool hasAtMostCharacters(std::string_view text, std::size_t maximum) {
  // Every character has at least one byte: short texts need no segmentation.
  return text.size() <= maximum || foundation::text::graphemeCount(text) <= maximum;
}

}  // namespace wayfern
