#pragma once
// What a request to open a local file ended in; the case names are the texts the page receives.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(MacOSConversationLocalFileOpenDisposition,
  openedInFinder,  // a folder, whatever application showed it
  openedWithDefaultApplication,
  menuDismissed,
  copiedPath,
  revealedInFinder,
  openedWithSelectedApplication
);

// True for the three dispositions that opened something.
constexpr bool isOpenedDisposition(MacOSConversationLocalFileOpenDisposition disposition) {
  using enum MacOSConversationLocalFileOpenDisposition;
  return disposition == openedInFinder || disposition == openedWithDefaultApplication ||
         disposition == openedWithSelectedApplication;
}

}  // namespace wayfern
