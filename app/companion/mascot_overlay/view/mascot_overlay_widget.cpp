#include "app/companion/mascot_overlay/view/mascot_overlay_widget.hpp"

#include <numbers>

namespace wayfern {
namespace {

// Black at 28 % close under the figure and at 10 % a little wider: the inner one is drawn first and the
// outer one falls from the figure with its inner shadow.
constexpr GskShadow kInnerShadow{{0, 0, 0, 0.28f}, 0, 1, 2.5f};
constexpr GskShadow kOuterShadow{{0, 0, 0, 0.10f}, 0, 1.5f, 5};

}  // namespace

struct CtMascotOverlayFigure {
  GtkWidget parent;
  MascotOverlayWidget* owner;
};

struct CtMascotOverlayFigureClass {
  GtkWidgetClass parent;
};

// GLib's type macro casts in C's way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
G_DEFINE_TYPE(CtMascotOverlayFigure, ct_mascot_overlay_figure, GTK_TYPE_WIDGET)
#pragma GCC diagnostic pop

static void ct_mascot_overlay_figure_snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
  if (const MascotOverlayWidget* owner = reinterpret_cast<CtMascotOverlayFigure*>(widget)->owner) {
    owner->snapshot(snapshot);
  }
}

static void ct_mascot_overlay_figure_class_init(CtMascotOverlayFigureClass* figureClass) {
  GTK_WIDGET_CLASS(figureClass)->snapshot = ct_mascot_overlay_figure_snapshot;
  gtk_widget_class_set_css_name(GTK_WIDGET_CLASS(figureClass), "mascot-figure");
  // The figure only draws: assistive technology reads the mascot by its window, "Corvane Talvo".
  gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(figureClass), GTK_ACCESSIBLE_ROLE_GENERIC);
}

static void ct_mascot_overlay_figure_init(CtMascotOverlayFigure* figure) { figure->owner = nullptr; }

// Where the image goes in a panel of a given size, and how it is turned: first scaled around the panel's
// centre, then rotated around its bottom centre.
struct MascotOverlayWidget::Placement {
  MascotOverlayImageRect image;
  double width = 0, height = 0;
  double rotationDegrees = 0, scale = 1;
};

MascotOverlayWidget::MascotOverlayWidget(double shadowPadding, std::shared_ptr<MascotAppearanceModel> appearance,
                                         std::filesystem::path imagesDirectory, bool usesTopEdgePose)
    : model_(shadowPadding, appearance->selection(), usesTopEdgePose),
      appearance_(std::move(appearance)),
      imagesDirectory_(std::move(imagesDirectory)),
      widget_(GTK_WIDGET(g_object_ref_sink(g_object_new(ct_mascot_overlay_figure_get_type(), nullptr)))) {
  reinterpret_cast<CtMascotOverlayFigure*>(widget_)->owner = this;
  gtk_widget_set_hexpand(widget_, TRUE);
  gtk_widget_set_vexpand(widget_, TRUE);
  // The whole rectangle takes the pointer, also where the figure is transparent.
  gtk_widget_set_can_target(widget_, TRUE);

  motion_ = gtk_event_controller_motion_new();
  g_signal_connect(motion_, "enter", G_CALLBACK(+[](GtkEventControllerMotion*, double, double, gpointer self) {
                     static_cast<MascotOverlayWidget*>(self)->setPointerNearby(true);
                   }),
                   this);
  g_signal_connect(motion_, "leave", G_CALLBACK(+[](GtkEventControllerMotion*, gpointer self) {
                     static_cast<MascotOverlayWidget*>(self)->setPointerNearby(false);
                   }),
                   this);
  gtk_widget_add_controller(widget_, motion_);

  appearanceObservation_ = appearance_->addSelectionObserver([this](const MascotAppearanceDescriptor& selection) {
    model_.setAppearance(selection);
    showImage();
  });
  showImage();
}

MascotOverlayWidget::~MascotOverlayWidget() {
  appearance_->removeSelectionObserver(appearanceObservation_);
  if (tickCallback_ != 0) gtk_widget_remove_tick_callback(widget_, tickCallback_);
  // The panel may keep the widget a little longer: it then draws nothing and hears no pointer.
  reinterpret_cast<CtMascotOverlayFigure*>(widget_)->owner = nullptr;
  g_signal_handlers_disconnect_by_data(motion_, this);
  for (auto& [name, texture] : textures_) {
    if (texture != nullptr) g_object_unref(texture);
  }
  g_object_unref(widget_);
}

GdkTexture* MascotOverlayWidget::texture() const {
  const auto found = textures_.find(model_.imageName());
  return found == textures_.end() ? nullptr : found->second;
}

void MascotOverlayWidget::setUsesTopEdgePose(bool usesTopEdgePose) {
  model_.setUsesTopEdgePose(usesTopEdgePose);
  showImage();
}

void MascotOverlayWidget::setPointerNearby(bool isPointerNearby) {
  if (model_.isPointerNearby() == isPointerNearby) return;
  model_.setPointerNearby(isPointerNearby);
  startAnimating();
}

void MascotOverlayWidget::showImage() {
  const std::string name = model_.imageName();
  if (!textures_.contains(name)) {
    GdkTexture* loaded = nullptr;
    for (const char* extension : {".png", ".svg"}) {
      const auto path = imagesDirectory_ / (name + extension);
      if (!std::filesystem::is_regular_file(path)) continue;
      loaded = gdk_texture_new_from_filename(path.c_str(), nullptr);
      if (loaded != nullptr) break;
    }
    textures_.emplace(name, loaded);
  }
  gtk_widget_queue_draw(widget_);
  figureChanged();
}

void MascotOverlayWidget::startAnimating() {
  if (tickCallback_ != 0 || !model_.isAnimating()) return;
  lastFrameTime_ = 0;
  tickCallback_ = gtk_widget_add_tick_callback(widget_, &MascotOverlayWidget::tick, this, nullptr);
}

gboolean MascotOverlayWidget::tick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
  auto* self = static_cast<MascotOverlayWidget*>(data);
  const gint64 now = gdk_frame_clock_get_frame_time(clock);
  if (self->lastFrameTime_ != 0) self->model_.advance(double(now - self->lastFrameTime_) / G_USEC_PER_SEC);
  self->lastFrameTime_ = now;
  gtk_widget_queue_draw(self->widget_);
  self->figureChanged();
  if (self->model_.isAnimating()) return G_SOURCE_CONTINUE;
  self->tickCallback_ = 0;
  return G_SOURCE_REMOVE;
}

void MascotOverlayWidget::figureChanged() const {
  if (figureChanged_) figureChanged_();
}

MascotOverlayWidget::Placement MascotOverlayWidget::placement(double width, double height) const {
  GdkTexture* image = texture();
  if (image == nullptr) return {};
  return {model_.imageRect(width, height, gdk_texture_get_width(image), gdk_texture_get_height(image)), width, height,
          model_.rotationDegrees(), model_.scale()};
}

void MascotOverlayWidget::snapshot(GtkSnapshot* snapshot) const {
  const Placement place = placement(gtk_widget_get_width(widget_), gtk_widget_get_height(widget_));
  if (place.image.width <= 0) return;
  const float width = float(place.width);
  const float height = float(place.height);
  const graphene_point_t centre = GRAPHENE_POINT_INIT(width / 2, height / 2);
  const graphene_point_t centreToBottom = GRAPHENE_POINT_INIT(0, height / 2);
  const graphene_point_t bottomToOrigin = GRAPHENE_POINT_INIT(-width / 2, -height);
  const graphene_rect_t image = GRAPHENE_RECT_INIT(float(place.image.x), float(place.image.y),
                                                   float(place.image.width), float(place.image.height));
  gtk_snapshot_save(snapshot);
  gtk_snapshot_translate(snapshot, &centre);
  gtk_snapshot_scale(snapshot, float(place.scale), float(place.scale));
  gtk_snapshot_translate(snapshot, &centreToBottom);
  gtk_snapshot_rotate(snapshot, float(place.rotationDegrees));
  gtk_snapshot_translate(snapshot, &bottomToOrigin);
  gtk_snapshot_push_shadow(snapshot, &kOuterShadow, 1);
  gtk_snapshot_push_shadow(snapshot, &kInnerShadow, 1);
  gtk_snapshot_append_texture(snapshot, texture(), &image);
  gtk_snapshot_pop(snapshot);
  gtk_snapshot_pop(snapshot);
  gtk_snapshot_restore(snapshot);
}

CairoSurface MascotOverlayWidget::figureAlphaMask(int width, int height, double scale) const {
  CairoSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
  const Placement place = placement(width / scale, height / scale);
  if (place.image.width <= 0) return mask;
  GdkTexture* image = texture();
  const int imageWidth = gdk_texture_get_width(image);
  const int imageHeight = gdk_texture_get_height(image);
  // GDK's default download layout is cairo's premultiplied ARGB32 in native byte order.
  CairoSurface pixels(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, imageWidth, imageHeight));
  cairo_surface_flush(pixels.get());
  gdk_texture_download(image, cairo_image_surface_get_data(pixels.get()), cairo_image_surface_get_stride(pixels.get()));
  cairo_surface_mark_dirty(pixels.get());

  cairo_t* cairo = cairo_create(mask.get());
  cairo_scale(cairo, scale, scale);
  cairo_translate(cairo, place.width / 2, place.height / 2);
  cairo_scale(cairo, place.scale, place.scale);
  cairo_translate(cairo, 0, place.height / 2);
  cairo_rotate(cairo, place.rotationDegrees * std::numbers::pi / 180);
  cairo_translate(cairo, -place.width / 2, -place.height);
  cairo_translate(cairo, place.image.x, place.image.y);
  cairo_scale(cairo, place.image.width / imageWidth, place.image.height / imageHeight);
  cairo_set_source_surface(cairo, pixels.get(), 0, 0);
  cairo_paint(cairo);
  cairo_destroy(cairo);
  cairo_surface_flush(mask.get());
  return mask;
}

}  // namespace wayfern
