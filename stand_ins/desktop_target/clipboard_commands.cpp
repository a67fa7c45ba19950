#include "stand_ins/desktop_target/clipboard_commands.hpp"

#include <gtk/gtk.h>

#include <memory>

namespace stand_in {

bool handleClipboardCommand(const TargetCommand& command, const std::function<void(const std::string&)>& reply) {
  GdkClipboard* clipboard = gdk_display_get_clipboard(gdk_display_get_default());
  if (command.verb == "clipboard-set" && !command.words.empty()) {
    gdk_clipboard_set_text(clipboard, command.rest(0).c_str());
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
