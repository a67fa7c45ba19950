// The page calls of each folder of the dispatch; a folder adds its line here.
#include "browser_provider/page_actions/dispatch/page_action_entry.hpp"
#include "browser_provider/page_actions/clipboard/clipboard_page_actions.hpp"
#include "browser_provider/page_actions/paste/paste_page_actions.hpp"
#include "browser_provider/page_actions/file_chooser_uploads/file_chooser_uploads.hpp"

namespace browser_provider {

PageActionEntries pageActionEntries(const PageActionServices &services) {
  PageActionEntries entries;
  (void)services;
  addClipboardPageActions(entries, services);
  addPastePageActions(entries, services);
  addFileChooserUploadPageActions(entries, services);
  return entries;
}

} // namespace browser_provider
