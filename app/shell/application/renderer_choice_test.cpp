#include "app/shell/application/renderer_choice.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wayfern {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = g_getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void set(const char* name, const std::optional<std::string>& value) {
  if (value) {
    g_setenv(name, value->c_str(), TRUE);
  } else {
    g_unsetenv(name);
  }
}

TEST(RendererChoice, GLIsLeftOffOnlyWhenTheUserChoseNoRendererAndChildrenNeverInheritIt) {
  const auto savedRenderer = variable("GSK_RENDERER");
  const auto savedDebug = variable("GDK_DEBUG");
  const struct {
    std::optional<std::string> renderer;
    std::optional<std::string> debug;
    std::optional<std::string> debugWhileOpening;
  } rows[] = {
      {std::nullopt, std::nullopt, "gl-disable"},
      {"ngl", std::nullopt, std::nullopt},
      {std::nullopt, "events", "events"},
  };
  for (const auto& row : rows) {
    set("GSK_RENDERER", row.renderer);
    set("GDK_DEBUG", row.debug);
    chooseRendererBeforeDisplayOpens();
    EXPECT_EQ(variable("GDK_DEBUG"), row.debugWhileOpening);
    keepRendererChoiceFromChildren();
    EXPECT_EQ(variable("GDK_DEBUG"), row.debug) << "the user's own setting is kept";
    EXPECT_EQ(variable("GSK_RENDERER"), row.renderer);
  }
  set("GSK_RENDERER", savedRenderer);
  set("GDK_DEBUG", savedDebug);
}

}  // namespace
}  // namespace wayfern
