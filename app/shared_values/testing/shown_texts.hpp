#pragma once
// For display tests of a window under an interface language: the texts a person sees in it, and those of
// them in another language than the window's.
#include <gtk/gtk.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/shared_values/testing/translation_checks.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern::testing {

// The labels, tooltips and text fields' placeholders of the widgets shown under `root` (itself included).
inline void collectShownTexts(GtkWidget* root, std::vector<std::string>& texts) {
  if (!gtk_widget_get_visible(root)) return;
  const auto add = [&texts](const char* text) {
    if (text != nullptr && *text != '\0') texts.emplace_back(text);
  };
  if (GTK_IS_LABEL(root)) add(gtk_label_get_text(GTK_LABEL(root)));
  if (GTK_IS_TEXT(root)) add(gtk_text_get_placeholder_text(GTK_TEXT(root)));
  add(gtk_widget_get_tooltip_text(root));
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
    collectShownTexts(child, texts);
  }
}

inline std::vector<std::string> shownTexts(GtkWidget* root) {
  std::vector<std::string> texts;
  collectShownTexts(root, texts);
  return texts;
}

// The texts with Latin letters and not one right-to-left letter, other than the names given: in a window
// under Arabic or Hebrew, the texts left in English.
inline std::vector<std::string> textsInLatinLettersOnly(const std::vector<std::string>& texts,
                                                        std::span<const std::string_view> names) {
  std::vector<std::string> latin;
  for (const auto& text : texts) {
    const auto scalars = foundation::text::scalars(text);
    const auto has = [&scalars](StrongDirection direction) {
      return std::ranges::any_of(scalars, [direction](char32_t scalar) { return strongDirectionOf(scalar) == direction; });
    };
    if (has(StrongDirection::leftToRight) && !has(StrongDirection::rightToLeft) &&
        std::ranges::find(names, std::string_view(text)) == names.end()) {
      latin.push_back(text);
    }
  }
  return latin;
}

}  // namespace wayfern::testing
