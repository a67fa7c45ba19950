#include "app/home/widgets/home_sections.hpp"

#include <gtk/gtk.h>

#include "app/home/widgets/home_figure_picture.hpp"
#include "app/shared_ui/style/figma_conversation_interface_font.hpp"
#include "app/home/widgets/home_style.hpp"
#include "app/home/widgets/home_symbols.hpp"
#include "app/home/widgets/home_widget_actions.hpp"
#include "app/home/widgets/home_window_text.hpp"

namespace wayfern {

namespace {

GtkWidget* homeLabelWithSymbol(std::string_view symbol, int symbolSize, const std::string& text, const char* cssClass,
                               int spacing) {
  GtkWidget* row = HomeStyle::withClass(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, spacing), cssClass);
  gtk_box_append(GTK_BOX(row), homeSymbol(symbol, symbolSize));
  gtk_box_append(GTK_BOX(row), gtk_label_new(text.c_str()));
  return row;
}

GtkWidget* homePermissionRow(const char* titleKey, const char* detailKey, SystemPermissionAuthorization state,
                             std::function<void()> action, WayfernLanguage language) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_size_request(row, -1, 38);
  GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_widget_set_hexpand(texts, TRUE);
  gtk_widget_set_valign(texts, GTK_ALIGN_CENTER);
  GtkWidget* title = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_box_append(GTK_BOX(title), HomeStyle::withClass(homeSymbol(state == SystemPermissionAuthorization::granted
                                                                     ? "checkmark.circle.fill"
                                                                     : "exclamationmark.circle.fill",
                                                                 12),
                                                      "home-primary"));
  gtk_box_append(GTK_BOX(title), HomeStyle::label(homeWindowText(titleKey, language), "home-body"));
  gtk_box_append(GTK_BOX(texts), title);
  GtkWidget* detail = HomeStyle::label(homeWindowText(detailKey, language), "home-detail");
  gtk_widget_set_margin_start(detail, 20);
  gtk_box_append(GTK_BOX(texts), detail);
  gtk_box_append(GTK_BOX(row), texts);

  if (state == SystemPermissionAuthorization::granted) {
    GtkWidget* badge = homeLabelWithSymbol("checkmark.circle.fill", 12, homeWindowText("permission.allowed", language),
                                           "home-badge", 4);
    gtk_widget_set_valign(badge, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(row), badge);
  } else {
    GtkWidget* button = HomeStyle::withClass(
        gtk_button_new_with_label(homeWindowText("home.permission.authorize", language).c_str()), "home-authorize");
    gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
    onHomeButtonClicked(button, std::move(action));
    gtk_box_append(GTK_BOX(row), button);
  }
  return row;
}

// The display face: the bold italic Cormorant Garamond where installed, else the package's Cormorant
// Garamond drawn italic at its heaviest shipped weight.
PangoFontDescriptionPointer homeHeroTitleFont() {
  PangoFontDescriptionPointer font = WayfernFonts::heroTitleFont();
  const char* family = pango_font_description_get_family(font.get());
  if (family && std::string_view(family).starts_with("Cormorant")) return font;
  pango_font_description_set_family(font.get(), "Cormorant Garamond");
  pango_font_description_set_weight(font.get(), PANGO_WEIGHT_SEMIBOLD);
  pango_font_description_set_style(font.get(), PANGO_STYLE_ITALIC);
  return font;
}

// The appearance's image, or an empty frame of its size when the package has none.
GtkWidget* homeAppearanceImage(const std::string& directory, const std::string& appearance, int size) {
  const std::string file = directory.empty() ? std::string() : directory + "/" + appearance + ".png";
  GtkWidget* image = !file.empty() && g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)
                         ? homeFigurePicture(file)
                         : gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  if (GTK_IS_PICTURE(image)) gtk_picture_set_content_fit(GTK_PICTURE(image), GTK_CONTENT_FIT_CONTAIN);
  gtk_widget_set_size_request(image, size, size);
  gtk_widget_set_halign(image, GTK_ALIGN_CENTER);
  return image;
}

}  // namespace

GtkWidget* makeHomeSurfaceCard(HomeSurfaceCardRole role, GtkWidget* content) {
  GtkWidget* card = HomeStyle::withClass(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0), "home-card");
  if (role == HomeSurfaceCardRole::primaryContent) gtk_widget_add_css_class(card, "primary-content");
  gtk_widget_set_size_request(card, 700, -1);
  gtk_widget_set_halign(card, GTK_ALIGN_CENTER);
  gtk_widget_set_halign(content, GTK_ALIGN_FILL);
  gtk_box_append(GTK_BOX(card), content);
  return card;
}

GtkWidget* makeHomeRuntimeWarning(const std::string& message) {
  GtkWidget* banner = HomeStyle::withClass(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8), "home-warning");
  gtk_widget_set_overflow(banner, GTK_OVERFLOW_HIDDEN);
  gtk_widget_set_hexpand(banner, TRUE);
  GtkWidget* icon = homeSymbol("exclamationmark.triangle.fill", 14);
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  gtk_box_append(GTK_BOX(banner), icon);
  GtkWidget* text = HomeStyle::label(message, "home-primary");
  gtk_widget_set_hexpand(text, TRUE);
  gtk_box_append(GTK_BOX(banner), text);
  return banner;
}

GtkWidget* makeHomePermissionSection(const HomePermissionSection& section, WayfernLanguage language) {
  GtkWidget* stack = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  if (section.snapshot.accessibility == SystemPermissionAuthorization::notGranted) {
    GtkWidget* warning = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* icon = HomeStyle::withClass(homeSymbol("exclamationmark.circle.fill", 14), "home-setup-warning-icon");
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    gtk_box_append(GTK_BOX(warning), icon);
    GtkWidget* text = HomeStyle::label(homeWindowText("home.permission.setup.title", language), "home-setup-warning");
    gtk_widget_set_hexpand(text, TRUE);
    gtk_box_append(GTK_BOX(warning), text);
    gtk_box_append(GTK_BOX(stack), warning);
  }
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  gtk_widget_set_size_request(content, -1, 126);
  gtk_box_append(GTK_BOX(content), HomeStyle::label(homeWindowText("home.permission.title", language), "home-title"));
  gtk_box_append(GTK_BOX(content), homePermissionRow("home.permission.accessibility.title",
                                                     "home.permission.accessibility.detail",
                                                     section.snapshot.accessibility, section.requestAccessibility, language));
  gtk_box_append(GTK_BOX(content), homePermissionRow("home.permission.screenCapture.title",
                                                     "home.permission.screenCapture.detail",
                                                     section.snapshot.screenCapture, section.requestScreenCapture, language));
  gtk_box_append(GTK_BOX(stack), makeHomeSurfaceCard(HomeSurfaceCardRole::standard, content));
  return stack;
}

GtkWidget* makeHomeHeroView(const HomeHeroView& hero, WayfernLanguage language) {
  GtkWidget* stack = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  gtk_widget_set_halign(stack, GTK_ALIGN_CENTER);

  GtkWidget* titleGroup = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  GtkWidget* brand = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_set_halign(brand, GTK_ALIGN_CENTER);
  gtk_widget_set_size_request(brand, -1, 50);
  if (!hero.brandIconFile.empty()) {
    GtkWidget* brandIcon = gtk_picture_new_for_filename(hero.brandIconFile.c_str());
    gtk_picture_set_content_fit(GTK_PICTURE(brandIcon), GTK_CONTENT_FIT_CONTAIN);
    gtk_widget_set_size_request(brandIcon, 25, 28);
    gtk_widget_set_valign(brandIcon, GTK_ALIGN_CENTER);
    // The row is read by its name beside the icon.
    gtk_accessible_update_state(GTK_ACCESSIBLE(brandIcon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    gtk_box_append(GTK_BOX(brand), brandIcon);
  }
  // The brand name is never translated.
  GtkWidget* brandTitle = HomeStyle::withClass(gtk_label_new("Corvane Talvo"), "home-primary");
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_font_desc_new(homeHeroTitleFont().get()));
  gtk_label_set_attributes(GTK_LABEL(brandTitle), attributes);
  pango_attr_list_unref(attributes);
  gtk_box_append(GTK_BOX(brand), brandTitle);
  gtk_accessible_update_property(GTK_ACCESSIBLE(brand), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 homeWindowText("home.hero.title", language).c_str(), -1);
  gtk_box_append(GTK_BOX(titleGroup), brand);
  GtkWidget* description = HomeStyle::label(homeWindowText("home.hero.description", language), "home-hero-description");
  gtk_label_set_justify(GTK_LABEL(description), GTK_JUSTIFY_CENTER);
  gtk_label_set_xalign(GTK_LABEL(description), 0.5);
  gtk_widget_set_size_request(description, 700, -1);
  gtk_box_append(GTK_BOX(titleGroup), description);
  gtk_box_append(GTK_BOX(stack), titleGroup);

  GtkWidget* features = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_halign(features, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(features), homeLabelWithSymbol("rectangle.on.rectangle", 12,
                                                        homeWindowText("home.hero.feature.window", language), "home-feature", 4));
  GtkWidget* separator = HomeStyle::withClass(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0), "home-feature-separator");
  gtk_widget_set_valign(separator, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(features), separator);
  gtk_box_append(GTK_BOX(features),
                 homeLabelWithSymbol("bubble.left", 12, homeWindowText("home.hero.feature.ask", language), "home-feature", 4));
  gtk_box_append(GTK_BOX(stack), features);

  GtkWidget* actions = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_widget_set_halign(actions, GTK_ALIGN_CENTER);
  GtkWidget* open = HomeStyle::withClass(gtk_button_new(), "home-open");
  GtkWidget* openLabel = homeLabelWithSymbol("sparkles", 16, homeWindowText("home.action.open", language), "home-open-label", 8);
  gtk_widget_set_halign(openLabel, GTK_ALIGN_CENTER);
  gtk_button_set_child(GTK_BUTTON(open), openLabel);
  // Its child is a box of a symbol and a label, which gives the button no name of its own.
  gtk_accessible_update_property(GTK_ACCESSIBLE(open), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 homeWindowText("home.action.open", language).c_str(), -1);
  gtk_widget_set_sensitive(open, hero.isOpenEnabled);
  onHomeButtonClicked(open, hero.openWayfern);
  gtk_box_append(GTK_BOX(actions), open);
  if (hero.openNotice) {
    GtkWidget* notice = HomeStyle::label(*hero.openNotice, "home-open-notice");
    gtk_label_set_justify(GTK_LABEL(notice), GTK_JUSTIFY_CENTER);
    gtk_label_set_xalign(GTK_LABEL(notice), 0.5);
    gtk_widget_set_size_request(notice, 420, -1);
    // Read with the button it explains.
    gtk_accessible_update_relation(GTK_ACCESSIBLE(open), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY, notice, nullptr, -1);
    gtk_box_append(GTK_BOX(actions), notice);
  }
  if (hero.shortcutTitle) {
    GtkWidget* hint = HomeStyle::withClass(gtk_button_new(), "home-shortcut-hint");
    GtkWidget* hintLabel = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    gtk_widget_set_halign(hintLabel, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(hintLabel), gtk_label_new(hero.shortcutTitle->c_str()));
    gtk_box_append(GTK_BOX(hintLabel), HomeStyle::withClass(homeSymbol("pencil", 11), "home-shortcut-pencil"));
    gtk_button_set_child(GTK_BUTTON(hint), hintLabel);
    gtk_widget_set_size_request(hint, 297, 20);
    gtk_accessible_update_property(GTK_ACCESSIBLE(hint), GTK_ACCESSIBLE_PROPERTY_LABEL, hero.shortcutTitle->c_str(), -1);
    onHomeButtonClicked(hint, hero.openShortcutSettings);
    gtk_box_append(GTK_BOX(actions), hint);
  }
  gtk_box_append(GTK_BOX(stack), actions);
  return stack;
}

GtkWidget* makeHomePetPickerSection(const HomePetPickerSection& section, WayfernLanguage language) {
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  gtk_widget_set_size_request(content, -1, 142);
  gtk_widget_set_valign(content, GTK_ALIGN_START);

  GtkWidget* firstRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  GtkWidget* titles = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_widget_set_hexpand(titles, TRUE);
  gtk_box_append(GTK_BOX(titles), HomeStyle::label(homeWindowText("home.pet.title", language), "home-title"));
  GtkWidget* detailRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_box_append(GTK_BOX(detailRow), HomeStyle::label(homeWindowText("home.pet.detail", language), "home-detail"));
  GtkWidget* visibility = HomeStyle::withClass(gtk_button_new(), "home-plain");
  gtk_button_set_child(GTK_BUTTON(visibility),
                       HomeStyle::withClass(homeSymbol(section.isVisible ? "eye" : "eye.slash", 12), "home-secondary"));
  gtk_widget_set_size_request(visibility, 20, 20);
  const std::string visibilityLabel =
      homeWindowText(section.isVisible ? "mascot.visibility.hide" : "mascot.visibility.show", language);
  if (section.visibilityHovered) {
    GtkEventController* motion = gtk_event_controller_motion_new();
    struct HoverHandler {
      std::function<void(bool)> hovered;
    };
    auto* handler = new HoverHandler{section.visibilityHovered};
    g_object_set_data_full(G_OBJECT(motion), "home-visibility-hover", handler,
                           +[](gpointer data) { delete static_cast<HoverHandler*>(data); });
    g_signal_connect(motion, "enter", G_CALLBACK(+[](GtkEventControllerMotion* controller, double, double, gpointer) {
                       static_cast<HoverHandler*>(g_object_get_data(G_OBJECT(controller), "home-visibility-hover"))->hovered(true);
                     }),
                     nullptr);
    g_signal_connect(motion, "leave", G_CALLBACK(+[](GtkEventControllerMotion* controller, gpointer) {
                       static_cast<HoverHandler*>(g_object_get_data(G_OBJECT(controller), "home-visibility-hover"))->hovered(false);
                     }),
                     nullptr);
    gtk_widget_add_controller(visibility, motion);
  }
  if (section.isVisibilityHintVisible) {
    // The hint sits above the button and covers its neighbours; it never takes the pointer.
    GtkWidget* hint = gtk_popover_new();
    gtk_popover_set_autohide(GTK_POPOVER(hint), FALSE);
    gtk_popover_set_has_arrow(GTK_POPOVER(hint), FALSE);
    gtk_popover_set_position(GTK_POPOVER(hint), GTK_POS_TOP);
    gtk_widget_set_can_target(hint, FALSE);
    gtk_popover_set_child(GTK_POPOVER(hint), HomeStyle::withClass(gtk_label_new(visibilityLabel.c_str()), "home-visibility-hint"));
    gtk_widget_set_parent(hint, visibility);
    g_signal_connect(visibility, "map", G_CALLBACK(+[](GtkWidget* button, gpointer popover) {
                       gtk_popover_popup(GTK_POPOVER(popover));
                       (void)button;
                     }),
                     hint);
    g_signal_connect(visibility, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer popover) {
                       gtk_widget_unparent(GTK_WIDGET(popover));
                     }),
                     hint);
  }
  gtk_accessible_update_property(GTK_ACCESSIBLE(visibility), GTK_ACCESSIBLE_PROPERTY_LABEL, visibilityLabel.c_str(), -1);
  gtk_widget_set_sensitive(visibility, !section.isSaving);
  onHomeButtonClicked(visibility, section.toggleVisibility);
  gtk_box_append(GTK_BOX(detailRow), visibility);
  gtk_box_append(GTK_BOX(titles), detailRow);
  gtk_box_append(GTK_BOX(firstRow), titles);
  GtkWidget* gallery = HomeStyle::withClass(gtk_button_new(), "home-plain");
  GtkWidget* galleryLabel = homeLabelWithSymbol("chevron.right", 10, homeWindowText("home.pet.gallery.more", language),
                                                "home-detail", 4);
  gtk_box_reorder_child_after(GTK_BOX(galleryLabel), gtk_widget_get_first_child(galleryLabel),
                              gtk_widget_get_last_child(galleryLabel));
  gtk_button_set_child(GTK_BUTTON(gallery), galleryLabel);
  gtk_widget_set_size_request(gallery, -1, 24);
  gtk_widget_set_valign(gallery, GTK_ALIGN_START);
  gtk_accessible_update_property(GTK_ACCESSIBLE(gallery), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 homeWindowText("home.pet.gallery.open", language).c_str(), -1);
  onHomeButtonClicked(gallery, section.openGallery);
  gtk_box_append(GTK_BOX(firstRow), gallery);
  gtk_box_append(GTK_BOX(content), firstRow);

  GtkWidget* appearances = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
  gtk_widget_set_halign(appearances, GTK_ALIGN_CENTER);
  for (const std::string& appearance : section.homeAppearanceList) {
    const bool selected = appearance == section.selection;
    GtkWidget* button = HomeStyle::withClass(gtk_button_new(), "home-plain");
    GtkWidget* tile = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_box_append(GTK_BOX(tile), homeAppearanceImage(section.assetDirectory, appearance, 48));
    GtkWidget* caption = HomeStyle::withClass(
        gtk_label_new(homeWindowText(selected ? "home.pet.selected" : "home.pet.select", language).c_str()),
        "home-pet-caption");
    if (selected) gtk_widget_add_css_class(caption, "selected");
    gtk_box_append(GTK_BOX(tile), caption);
    gtk_button_set_child(GTK_BUTTON(button), tile);
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   homeWindowFormat("home.pet.%@", appearance, language).c_str(), -1);
    onHomeButtonClicked(button, [select = section.select, appearance] {
      if (select) select(appearance);
    });
    gtk_box_append(GTK_BOX(appearances), button);
  }
  gtk_box_append(GTK_BOX(content), appearances);
  return makeHomeSurfaceCard(HomeSurfaceCardRole::primaryContent, content);
}

std::vector<std::size_t> homeMascotGalleryOrder(std::size_t count, std::size_t columns) {
  std::vector<std::size_t> order;
  if (columns == 0) columns = 1;
  const std::size_t fullRows = count / columns;
  for (std::size_t row = fullRows; row-- > 0;) {
    for (std::size_t column = 0; column < columns; ++column) order.push_back(row * columns + column);
  }
  for (std::size_t index = fullRows * columns; index < count; ++index) order.push_back(index);
  return order;
}

}  // namespace wayfern
