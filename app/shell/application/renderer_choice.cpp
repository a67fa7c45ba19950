#include "app/shell/application/renderer_choice.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <optional>
#include <string>

namespace wayfern {

namespace {
constexpr const char* kDebugVariable = "GDK_DEBUG";
// Where the GL dispatch library looks for EGL drivers; a folder that does not exist offers none.
constexpr const char* kEGLDriverFolders = "__EGL_VENDOR_LIBRARY_DIRS";
constexpr const char* kNoEGLDrivers = "/nonexistent/corvane-talvo/no-egl-drivers";
bool chosenHere = false;

std::optional<std::string> variable(const char* name) {
  const char* value = g_getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// The engine probes its display once per process when its first settings object is made; the dispatch
// library reads its driver list once too, so GL stays off in this process afterwards, as GTK's is.
void settleWebEngineDisplayWithoutEGL() {
  if (gdk_display_get_default() == nullptr) return;  // the engine's settings need the display
  const auto userFolders = variable(kEGLDriverFolders);
  g_setenv(kEGLDriverFolders, kNoEGLDrivers, TRUE);
  g_object_unref(webkit_settings_new());
  if (userFolders) {
    g_setenv(kEGLDriverFolders, userFolders->c_str(), TRUE);
  } else {
    g_unsetenv(kEGLDriverFolders);
  }
}
}  // namespace

void chooseRendererBeforeDisplayOpens() {
  if (g_getenv("GSK_RENDERER") || g_getenv(kDebugVariable)) return;
  g_setenv(kDebugVariable, "gl-disable", TRUE);
  chosenHere = true;
}

void keepRendererChoiceFromChildren() {
  if (chosenHere) {
    settleWebEngineDisplayWithoutEGL();
    g_unsetenv(kDebugVariable);
  }
  chosenHere = false;
}

}  // namespace wayfern
