#include "app/companion/panels/mascot_hide_confirmation/mascot_hide_confirmation_view.hpp"

#include <gtk/gtk.h>

#include <fmt/format.h>
#include <memory>
#include <system_error>

#include "app/shared_ui/style/figma_conversation_colors.hpp"
#include "app/shared_ui/style/gtk_system_colors.hpp"
#include "app/shared_ui/style/theme_style_sheet.hpp"

namespace wayfern {
namespace {

namespace Colors = FigmaConversationColors;

constexpr const char* kRootClass = "mascot-hide-confirmation";
constexpr int kImageSide = 84;

std::string cssColor(SrgbColor color) { return themeCssColor(WayfernColor(color)); }

std::string styleSheet(ColorScheme scheme) {
  const SrgbColor background =
      scheme == ColorScheme::dark ? GtkSystemColors::resolve(SystemColorName::underPageBackground) : SrgbColor::grey(1);
  const std::string primary = cssColor(Colors::black100White100.forScheme(scheme));
  const std::string inverted = cssColor(Colors::white100Black100.forScheme(scheme));
  const std::string secondary = cssColor(Colors::black56White56.forScheme(scheme));
  const std::string faint = cssColor(Colors::black5White5.forScheme(scheme));
  return fmt::format(
      "window.{0}, box.{0} {{ background: {1}; }}"
      " .{0} .title {{ font-size: 20px; font-weight: bold; color: {2}; }}"
      " .{0} .recovery {{ font-size: 14px; font-weight: normal; color: {3}; }}"
      " .{0} button {{ font-size: 16px; font-weight: 500; min-height: 44px; padding: 0; border: none;"
      " border-radius: 10px; box-shadow: none; background-image: none; text-shadow: none; outline: none; }}"
      " .{0} button.cancel {{ color: {2}; background-color: {4}; }}"
      " .{0} button.confirm {{ color: {5}; background-color: {2}; }}"
      " .{0} button:active {{ opacity: 0.78; }}",
      kRootClass, cssColor(background), primary, secondary, faint, inverted);
}

std::filesystem::path existing(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) ? path : std::filesystem::path();
}

GtkWidget* label(const std::string& text, const char* cssClass) {
  GtkWidget* widget = gtk_label_new(text.c_str());
  gtk_widget_add_css_class(widget, cssClass);
  return widget;
}

GtkWidget* button(const std::string& title, const char* name, std::function<void()> action) {
  GtkWidget* widget = gtk_button_new_with_label(title.c_str());
  gtk_widget_set_name(widget, name);
  gtk_widget_add_css_class(widget, name);
  gtk_widget_set_hexpand(widget, TRUE);
  gtk_widget_set_focus_on_click(widget, FALSE);
  auto* stored = new std::function<void()>(std::move(action));
  g_signal_connect_data(widget, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                          (*static_cast<std::function<void()>*>(data))();
                        }),
                        stored, +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
                        GConnectFlags(0));
  return widget;
}

}  // namespace

std::filesystem::path mascotHideConfirmationImageFile(const MascotHideConfirmationImages& images,
                                                      const std::optional<std::string>& mascotImageName) {
  // A name is an asset's name, never a path: one with a separator or a dot-dot names no asset.
  if (mascotImageName && !mascotImageName->empty() && mascotImageName->find('/') == std::string::npos &&
      *mascotImageName != "." && *mascotImageName != "..") {
    for (const char* extension : {".png", ".svg"}) {
      if (auto file = existing(images.imagesDirectory / (*mascotImageName + extension)); !file.empty()) return file;
    }
  }
  return existing(images.brandIconFile);
}

GtkWidget* makeMascotHideConfirmationView(MascotHideConfirmationView view, const MascotHideConfirmationImages& images) {
  installThemeStyleSheet(kRootClass, styleSheet);
  GtkWidget* stack = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_add_css_class(stack, kRootClass);
  gtk_widget_set_size_request(stack, kMascotHideConfirmationWidth, kMascotHideConfirmationHeight);

  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_margin_start(content, 28);
  gtk_widget_set_margin_end(content, 28);
  gtk_widget_set_margin_top(content, 30);
  gtk_widget_set_margin_bottom(content, 24);
  gtk_widget_set_vexpand(content, TRUE);
  gtk_box_append(GTK_BOX(stack), content);

  const auto imageFile = mascotHideConfirmationImageFile(images, view.mascotImageName);
  GtkWidget* image = gtk_picture_new();
  // Rendered at the size shown, so a drawing is sharp rather than an enlarged icon.
  if (!imageFile.empty()) {
    if (GdkPixbuf* pixels = gdk_pixbuf_new_from_file_at_scale(imageFile.c_str(), kImageSide, kImageSide, TRUE,
                                                              nullptr)) {
      GdkTexture* texture = gdk_texture_new_for_pixbuf(pixels);
      gtk_picture_set_paintable(GTK_PICTURE(image), GDK_PAINTABLE(texture));
      g_object_unref(texture);
      g_object_unref(pixels);
    }
  }
  gtk_widget_set_name(image, "image");
  gtk_picture_set_content_fit(GTK_PICTURE(image), GTK_CONTENT_FIT_CONTAIN);
  gtk_widget_set_size_request(image, kImageSide, kImageSide);
  gtk_widget_set_halign(image, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(content), image);

  GtkWidget* title = label(view.texts.title, "title");
  gtk_widget_set_margin_top(title, 16);
  gtk_box_append(GTK_BOX(content), title);

  GtkWidget* recovery = label(view.texts.recovery, "recovery");
  gtk_label_set_wrap(GTK_LABEL(recovery), TRUE);
  gtk_label_set_justify(GTK_LABEL(recovery), GTK_JUSTIFY_CENTER);
  gtk_label_set_max_width_chars(GTK_LABEL(recovery), 1);  // wraps at the width it is given, never wider
  gtk_widget_set_hexpand(recovery, TRUE);
  gtk_widget_set_margin_top(recovery, 14);
  gtk_box_append(GTK_BOX(content), recovery);

  GtkWidget* spacer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_size_request(spacer, -1, 20);
  gtk_widget_set_vexpand(spacer, TRUE);
  gtk_box_append(GTK_BOX(content), spacer);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_box_set_homogeneous(GTK_BOX(row), TRUE);
  gtk_widget_set_valign(row, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(row), button(view.texts.cancelTitle, "cancel", std::move(view.cancel)));
  gtk_box_append(GTK_BOX(row), button(view.texts.confirmTitle, "confirm", std::move(view.confirm)));
  gtk_box_append(GTK_BOX(content), row);
  return stack;
}

}  // namespace wayfern
