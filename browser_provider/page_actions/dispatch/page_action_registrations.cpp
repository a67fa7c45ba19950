// The page calls of each folder of the dispatch; a folder adds its line here.
#include "browser_provider/page_actions/dispatch/page_action_dispatch.hpp"
#include "browser_provider/page_actions/clipboard/clipboard_page_actions.hpp"
#include "browser_provider/page_actions/drag_path/drag_path_entry.hpp"
#include "browser_provider/page_actions/file_chooser_uploads/file_chooser_uploads.hpp"
#include "browser_provider/page_actions/key_press/key_press_page_actions.hpp"
#include "browser_provider/page_actions/locator_actions/locator_action_entries.hpp"
#include "browser_provider/page_actions/native_select/native_select_page_actions.hpp"
#include "browser_provider/page_actions/page_fill/page_fill_page_actions.hpp"
#include "browser_provider/page_actions/page_reload/page_reload_actions.hpp"
#include "browser_provider/page_actions/page_scroll/page_scroll_entries.hpp"
#include "browser_provider/page_actions/paste/paste_page_actions.hpp"
#include "browser_provider/page_actions/pointer_click/pointer_click_page_actions.hpp"
#include "browser_provider/page_actions/pointer_move/pointer_move_entry.hpp"
#include "browser_provider/page_actions/read_only/read_only_page_actions.hpp"
#include "browser_provider/page_actions/scroll_point/scroll_point_entry.hpp"

namespace browser_provider {

PageActionEntries pageActionEntries(const PageActionServices& services) {
  PageActionEntries entries;
  addKeyPressPageActions(entries, services);
  addPointerClickPageActions(entries, services);
  addDragPathPageActions(entries, services);
  addPointerMovePageActions(entries, services);
  addScrollPointPageActions(entries, services);
  addLocatorActionPageActions(entries, services);
  addNativeSelectPageActions(entries, services);
  addPageFillPageActions(entries, services);
  addClipboardPageActions(entries, services);
  addPastePageActions(entries, services);
  addFileChooserUploadPageActions(entries, services);
  addPageReloadActions(entries, services);
  addReadOnlyPageActions(entries, services);
  addPageScrollPageActions(entries, services);
  return entries;
}

}  // namespace browser_provider
