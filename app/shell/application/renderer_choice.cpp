#include "app/shell/application/renderer_choice.hpp"

#include <glib.h>

namespace wayfern {

namespace {
constexpr const char* kDebugVariable = "GDK_DEBUG";
bool chosenHere = false;
}  // namespace

void chooseRendererBeforeDisplayOpens() {
  if (g_getenv("GSK_RENDERER") || g_getenv(kDebugVariable)) return;
  g_setenv(kDebugVariable, "gl-disable", TRUE);
  chosenHere = true;
}

void keepRendererChoiceFromChildren() {
  if (chosenHere) g_unsetenv(kDebugVariable);
  chosenHere = false;
}

}  // namespace wayfern
