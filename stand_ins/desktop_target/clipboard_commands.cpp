#include "stand_ins/desktop_target/clipboard_commands.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace stand_in {

bool handleClipboardCommand(const TargetCommand& command, const std::function<void(const std::string&)>& reply) {
  GdkClipboard* clipboard = gdk_display_get_clipboard(gdk_display_get_default());
  if (command.verb == "clipboard-set" && !command.words.empty()) {
    gdk_clipboard_set_text(clipboard, command.rest(0).c_str());
    reply("ok");
    return true;
  }
  if (command.verb == "clipboard-set-files" && !command.words.empty() && command.words.size() % 2 == 0) {
    // One clipboard item offered in each of the given forms, as an image editor's copy offers PNG and TIFF.
    std::vector<GdkContentProvider*> providers;
    for (std::size_t index = 0; index < command.words.size(); index += 2) {
      gchar* contents = nullptr;
      gsize length = 0;
      if (!g_file_get_contents(command.words[index + 1].c_str(), &contents, &length, nullptr)) {
        for (auto* provider : providers) g_object_unref(provider);
        reply("error cannot read " + command.words[index + 1]);
        return true;
      }
      GBytes* bytes = g_bytes_new_take(contents, length);
      providers.push_back(gdk_content_provider_new_for_bytes(command.words[index].c_str(), bytes));
      g_bytes_unref(bytes);
    }
    GdkContentProvider* offer = gdk_content_provider_new_union(providers.data(), providers.size());
    gdk_clipboard_set_content(clipboard, offer);
    g_object_unref(offer);
    reply("ok");
    return true;
  }
  if (command.verb == "clipboard-text" && command.words.empty()) {
    auto* pending = new std::function<void(const std::string&)>(reply);
    gdk_clipboard_read_text_async(
        clipboard, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::function<void(const std::string&)>> answer(
              static_cast<std::function<void(const std::string&)>*>(data));
          GError* error = nullptr;
          char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, &error);
          if (text == nullptr) {
            if (error != nullptr) g_error_free(error);
            (*answer)("ok clipboard-empty");
            return;
          }
          (*answer)(std::string("ok clipboard ") + text);
          g_free(text);
        },
        pending);
    return true;
  }
  return false;
}

}  // namespace stand_in
