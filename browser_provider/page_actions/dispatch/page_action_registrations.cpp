// The page calls of each folder of the dispatch; a folder adds its line here.
#include "browser_provider/page_actions/dispatch/page_action_entry.hpp"
#include "browser_provider/page_actions/page_scroll/page_scroll_entries.hpp"
#include "browser_provider/page_actions/read_only/read_only_page_actions.hpp"

namespace browser_provider {

PageActionEntries pageActionEntries(const PageActionServices &services) {
  PageActionEntries entries;
  (void)services;
  addReadOnlyPageActions(entries, services);
  addPageScrollPageActions(entries, services);
  return entries;
}

} // namespace browser_provider
