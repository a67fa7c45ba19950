#include "app/conversation/desktop_services/file_menu/conversation_file_menu_presentation.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <variant>
#include <vector>

#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {
namespace {

using Failure = MacOSConversationLocalFileAccessFailure;
using Disposition = MacOSConversationLocalFileOpenDisposition;

struct OpenAction {
  std::optional<std::string> applicationID;  // none: the default application
};
struct RevealAction {};
struct CopyAction {};
using MenuAction = std::variant<OpenAction, RevealAction, CopyAction>;

// What one shown menu shares with its items' actions and its close handler.
struct ShownMenu {
  std::vector<MenuAction> actions;
  std::optional<std::size_t> selected;
  std::shared_ptr<foundation::OneShot<bool>> closed = std::make_shared<foundation::OneShot<bool>>();
};

Failure refusal(Failure::Case kind) { return Failure{kind, std::nullopt}; }

struct AppInfoList {
  std::vector<GAppInfo*> applications;  // owned
  GAppInfo* defaultApplication = nullptr;  // owned
  AppInfoList() = default;
  AppInfoList(const AppInfoList&) = delete;
  AppInfoList& operator=(const AppInfoList&) = delete;
  ~AppInfoList() {
    for (auto* application : applications) g_object_unref(application);
    if (defaultApplication) g_object_unref(defaultApplication);
  }
};

std::string contentTypeOf(const MacOSConversationLocalFileAccess::ResolvedFile& target) {
  if (target.kind == MacOSConversationLocalFileKind::folder) return "inode/directory";
  char* type = g_content_type_guess(target.path.c_str(), nullptr, 0, nullptr);
  std::string text(type);
  g_free(type);
  return text;
}

// The default application first, the others by their desktop-entry ids in collation order.
void listApplications(const MacOSConversationLocalFileAccess::ResolvedFile& target, AppInfoList& list) {
  const auto type = contentTypeOf(target);
  list.defaultApplication = g_app_info_get_default_for_type(type.c_str(), FALSE);
  GList* all = g_app_info_get_all_for_type(type.c_str());
  for (GList* entry = all; entry; entry = entry->next) list.applications.push_back(G_APP_INFO(entry->data));
  g_list_free(all);
  GAppInfo* defaultApplication = list.defaultApplication;
  std::stable_sort(list.applications.begin(), list.applications.end(), [defaultApplication](GAppInfo* a, GAppInfo* b) {
    const bool aDefault = defaultApplication && g_app_info_equal(a, defaultApplication);
    const bool bDefault = defaultApplication && g_app_info_equal(b, defaultApplication);
    if (aDefault != bDefault) return aDefault;
    const char* aID = g_app_info_get_id(a);
    const char* bID = g_app_info_get_id(b);
    return g_utf8_collate(aID ? aID : "", bID ? bID : "") < 0;
  });
}

bool offersApplication(const MacOSConversationLocalFileAccess::ResolvedFile& target, const std::string& applicationID) {
  AppInfoList list;
  listApplications(target, list);
  return std::ranges::any_of(list.applications, [&](GAppInfo* application) {
    const char* id = g_app_info_get_id(application);
    return id && applicationID == id;
  });
}

void selectItem(GSimpleAction* action, GVariant*, gpointer data) {
  auto& menu = *static_cast<std::shared_ptr<ShownMenu>*>(data);
  menu->selected = static_cast<std::size_t>(std::stoul(g_action_get_name(G_ACTION(action)) + 4));
}

// Appends an item whose action is the next in `actions`; its action is named "item<index>".
GMenuItem* makeItem(ShownMenu& shown, GSimpleActionGroup* group, const std::shared_ptr<ShownMenu>& held,
                    const std::string& title, MenuAction action, bool enabled) {
  const std::string name = "item" + std::to_string(shown.actions.size());
  shown.actions.push_back(std::move(action));
  GSimpleAction* simple = g_simple_action_new(name.c_str(), nullptr);
  g_simple_action_set_enabled(simple, enabled);
  g_signal_connect_data(simple, "activate", G_CALLBACK(&selectItem), new std::shared_ptr<ShownMenu>(held),
                        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<ShownMenu>*>(data); },
                        GConnectFlags{});
  g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(simple));
  g_object_unref(simple);
  return g_menu_item_new(title.c_str(), ("filemenu." + name).c_str());
}

void appendItem(GMenu* menu, GMenuItem* item) {
  g_menu_append_item(menu, item);
  g_object_unref(item);
}

}  // namespace

boost::asio::awaitable<std::expected<Disposition, Failure>> presentConversationFileMenu(
    ConversationFileMenuRequest request, GtkWidget* view, ConversationFileMenuServices services,
    std::function<bool()> isCurrent) {
  const double width = gtk_widget_get_width(view);
  const double height = gtk_widget_get_height(view);
  if (!std::isfinite(request.x) || !std::isfinite(request.y) || request.x < 0 || request.y < 0 || request.x > width ||
      request.y > height || gtk_widget_get_root(view) == nullptr) {
    co_return std::unexpected(refusal(Failure::Case::invalidMenuRequest));
  }
  const MacOSConversationLocalFileAccess access;
  std::optional<MacOSConversationLocalFileAccess::ResolvedFile> target;
  if (auto resolved = access.resolve(request.path)) {
    target = std::move(*resolved);
  } else if (resolved.error().kind != Failure::Case::fileUnavailable) {
    co_return std::unexpected(resolved.error());
  }

  auto shown = std::make_shared<ShownMenu>();
  GSimpleActionGroup* group = g_simple_action_group_new();
  GMenu* model = g_menu_new();
  GMenu* main = g_menu_new();
  if (!request.openWithOnly) appendItem(main, makeItem(*shown, group, shown, request.titles.open, OpenAction{}, target.has_value()));
  AppInfoList applications;
  if (target) listApplications(*target, applications);
  GMenu* openWith = g_menu_new();
  for (auto* application : applications.applications) {
    std::string title = g_app_info_get_display_name(application);
    if (applications.defaultApplication && g_app_info_equal(application, applications.defaultApplication)) {
      title += " (" + request.titles.defaultApplication + ")";
    }
    const char* id = g_app_info_get_id(application);
    GMenuItem* item = makeItem(*shown, group, shown, title, OpenAction{std::string(id ? id : "")}, id != nullptr);
    if (GIcon* icon = g_app_info_get_icon(application)) g_menu_item_set_icon(item, icon);
    appendItem(request.openWithOnly ? main : openWith, item);
  }
  if (!request.openWithOnly && !applications.applications.empty()) {
    g_menu_append_submenu(main, request.titles.openWith.c_str(), G_MENU_MODEL(openWith));
  }
  g_object_unref(openWith);
  g_menu_append_section(model, nullptr, G_MENU_MODEL(main));
  g_object_unref(main);
  GMenu* end = g_menu_new();
  appendItem(end, makeItem(*shown, group, shown, request.titles.reveal, RevealAction{}, target.has_value()));
  appendItem(end, makeItem(*shown, group, shown, request.titles.copyPath, CopyAction{}, true));
  g_menu_append_section(model, nullptr, G_MENU_MODEL(end));
  g_object_unref(end);

  gtk_widget_insert_action_group(view, "filemenu", G_ACTION_GROUP(group));
  g_object_unref(group);
  GtkWidget* popover = gtk_popover_menu_new_from_model(G_MENU_MODEL(model));
  g_object_unref(model);
  gtk_widget_set_parent(popover, view);
  const GdkRectangle pointer{static_cast<int>(request.x), static_cast<int>(request.y), 1, 1};
  gtk_popover_set_pointing_to(GTK_POPOVER(popover), &pointer);
  gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
  g_signal_connect_data(popover, "closed", G_CALLBACK(+[](GtkPopover* closed, gpointer data) {
                          // The activated item's action runs after the close: the menu ends on the next idle.
                          auto* held = new std::shared_ptr<ShownMenu>(*static_cast<std::shared_ptr<ShownMenu>*>(data));
                          g_object_ref(closed);
                          g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer menu) -> gboolean {
                            std::unique_ptr<std::shared_ptr<ShownMenu>> ended(static_cast<std::shared_ptr<ShownMenu>*>(menu));
                            (*ended)->closed->resume(true);
                            return G_SOURCE_REMOVE;
                          }, held, nullptr);
                          g_object_unref(closed);
                        }),
                        new std::shared_ptr<ShownMenu>(shown),
                        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<ShownMenu>*>(data); },
                        GConnectFlags{});
  gtk_popover_popup(GTK_POPOVER(popover));
  auto closing = shown->closed->wait();
  (void)co_await std::move(closing);
  gtk_widget_insert_action_group(view, "filemenu", nullptr);
  gtk_widget_unparent(popover);

  if (!shown->selected || *shown->selected >= shown->actions.size()) co_return Disposition::menuDismissed;
  if (!isCurrent()) co_return std::unexpected(refusal(Failure::Case::invalidMenuRequest));
  const MenuAction chosen = shown->actions[*shown->selected];
  if (std::holds_alternative<CopyAction>(chosen)) {
    gdk_clipboard_set_text(gtk_widget_get_clipboard(view), request.path.c_str());
    co_return Disposition::copiedPath;
  }
  const auto again = access.resolve(request.path);
  if (!again) co_return std::unexpected(again.error());
  if (!target || again->path != target->path) co_return std::unexpected(refusal(Failure::Case::fileIdentityUnsupported));
  if (std::holds_alternative<RevealAction>(chosen)) {
    auto revealing = services.revealInFileManager(again->path);
    if (!co_await std::move(revealing)) co_return std::unexpected(refusal(Failure::Case::systemOpenRejected));
    co_return Disposition::revealedInFinder;
  }
  const auto& open = std::get<OpenAction>(chosen);
  if (open.applicationID && !offersApplication(*again, *open.applicationID)) {
    co_return std::unexpected(refusal(Failure::Case::systemOpenRejected));
  }
  auto opening = services.opener->openWithApplication(request.path, request.line, request.column, open.applicationID);
  co_return co_await std::move(opening);
}

}  // namespace wayfern
