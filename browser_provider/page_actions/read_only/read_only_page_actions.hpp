#pragma once
// The page calls that only look at a tab and take no approval: inspect, visible text, screenshot and
// waitFor. Each decodes its arguments, acquires the target's connection and hands over to its reader.
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

void addReadOnlyPageActions(PageActionEntries& entries, const PageActionServices& services);

}  // namespace browser_provider
