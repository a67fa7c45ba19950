// The file chooser the conversation page's file inputs open: only for the item's own view showing the
// conversation document in a window, PNG and JPEG images only, modal over the view's window. The choice
// reaches the page only while the same view still shows the same document. WebKitGTK does not say which
// frame asked; the view refuses every sub-frame, so the asking frame is the main frame.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversation/page_bridge/archive/conversation_web_bundle_loader.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"

namespace wayfern {
namespace {

constexpr const char* kAllowedTypes[] = {"image/png", "image/jpeg"};

// The panel's request, held until the chooser answers.
struct OpenPanel {
  std::weak_ptr<ConversationWebItem> item;
  WebKitWebView* view = nullptr;  // compared only
  std::optional<ConversationDocumentGeneration> generation;
  WebKitFileChooserRequest* request = nullptr;  // a reference of ours
  GtkFileChooserNative* chooser = nullptr;      // a reference of ours
};

// A name typed into the chooser passes its filter: the file's own content decides.
bool isAllowedImage(GFile* file) {
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
                                      G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  if (info == nullptr) return false;
  bool allowed = false;
  if (g_file_info_get_file_type(info) == G_FILE_TYPE_REGULAR) {
    const char* type = g_file_info_get_content_type(info);
    for (const char* candidate : kAllowedTypes) allowed = allowed || (type && g_content_type_equals(type, candidate));
  }
  g_object_unref(info);
  return allowed;
}

std::vector<std::string> chosenImages(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GListModel* files = gtk_file_chooser_get_files(chooser);
  for (guint index = 0; index < g_list_model_get_n_items(files); ++index) {
    auto* file = static_cast<GFile*>(g_list_model_get_item(files, index));
    if (char* path = g_file_get_path(file); path != nullptr) {
      if (isAllowedImage(file)) paths.emplace_back(path);
      g_free(path);
    }
    g_object_unref(file);
  }
  g_object_unref(files);
  return paths;
}

void answerOpenPanel(GtkNativeDialog*, int response, gpointer data) {
  std::unique_ptr<OpenPanel> panel(static_cast<OpenPanel*>(data));
  const auto item = panel->item.lock();
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT && item && item->webView() == panel->view &&
      item->generation() == panel->generation) {
    paths = chosenImages(GTK_FILE_CHOOSER(panel->chooser));
  }
  if (paths.empty()) {
    webkit_file_chooser_request_cancel(panel->request);
  } else {
    std::vector<const char*> names;
    for (const auto& path : paths) names.push_back(path.c_str());
    names.push_back(nullptr);
    webkit_file_chooser_request_select_files(panel->request, names.data());
  }
  g_object_unref(panel->request);
  g_object_unref(panel->chooser);
}

}  // namespace

void ConversationWebItem::presentOpenPanel(WebKitWebView* view, WebKitFileChooserRequest* request) {
  GtkRoot* root = view != nullptr ? gtk_widget_get_root(GTK_WIDGET(view)) : nullptr;
  const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  if (!isCurrentView(view) || uri == nullptr || std::string_view(uri) != kConversationDocumentURL ||
      !GTK_IS_WINDOW(root)) {
    webkit_file_chooser_request_cancel(request);
    return;
  }
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(kOpenPanelTitle, GTK_WINDOW(root), GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(files, webkit_file_chooser_request_get_select_multiple(request));
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, "PNG and JPEG images");
  for (const char* type : kAllowedTypes) gtk_file_filter_add_mime_type(filter, type);
  gtk_file_chooser_add_filter(files, filter);
  gtk_file_chooser_set_filter(files, filter);
  g_object_unref(filter);
  auto* panel =
      new OpenPanel{weak_from_this(), view, generation_, WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request)), chooser};
  g_signal_connect(chooser, "response", G_CALLBACK(&answerOpenPanel), panel);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace wayfern
