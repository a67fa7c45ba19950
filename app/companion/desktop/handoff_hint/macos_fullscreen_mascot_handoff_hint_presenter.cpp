#include "app/companion/desktop/handoff_hint/macos_fullscreen_mascot_handoff_hint_presenter.hpp"

#include <gtk/gtk.h>

#include <cmath>
#include <utility>

#include "app/companion/desktop/handoff_hint/hint_panel_fade.hpp"
#include "app/owned_windows/owned_panel.hpp"

namespace wayfern {

namespace {

// A fade whose frames stopped coming still ends: its last alpha is set this long after it began.
constexpr auto kFadeDeadline = 2 * MacOSFullscreenMascotHandoffHintPresenter::kFadeDuration;

void discard(GtkWidget* view) {
  if (view == nullptr) return;
  g_object_ref_sink(view);
  g_object_unref(view);
}

bool isUsableFrame(const GeometryRect& rect) {
  return std::isfinite(rect.minX()) && std::isfinite(rect.minY()) && std::isfinite(rect.standardizedWidth()) &&
         std::isfinite(rect.standardizedHeight()) && rect.standardizedWidth() > 0 && rect.standardizedHeight() > 0;
}

// What the panel's view draws, for the panel's shape where no compositing manager blends it.
cairo_surface_t* pixelsOf(GtkWidget* widget, int width, int height, double scale) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  GdkPaintable* paintable = gtk_widget_paintable_new(widget);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), width / scale, height / scale);
  if (GskRenderNode* node = gtk_snapshot_free_to_node(snapshot)) {
    cairo_t* cairo = cairo_create(image);
    cairo_scale(cairo, scale, scale);
    gsk_render_node_draw(node, cairo);
    cairo_destroy(cairo);
    gsk_render_node_unref(node);
  }
  g_object_unref(paintable);
  return image;
}

}  // namespace

// One hint panel: the owned panel, its hosting view (which fills it and holds the hint's view) and the
// fade running on it.
struct MacOSFullscreenMascotHandoffHintPresenter::HintPanel {
  std::unique_ptr<OwnedPanel> panel;
  GtkWidget* host = nullptr;
  double alpha = 0;
  struct Fade {
    double from = 0;
    double to = 1;
    HintPanelTimingCurve curve = HintPanelTimingCurve::easeOut;
    gint64 start = -1;  // the first frame's time, microseconds
    std::function<void()> ended;
  };
  std::optional<Fade> fade;
  guint tick = 0;
  guint deadline = 0;
  guint closing = 0;

  ~HintPanel() {
    stopFade();
    if (closing != 0) g_source_remove(closing);
    if (panel) panel->close();
  }

  void setAlpha(double value) {
    alpha = value;
    panel->setAlpha(value);
  }

  void startFade(double to, HintPanelTimingCurve curve, std::function<void()> ended) {
    stopFade();
    fade = Fade{alpha, to, curve, -1, std::move(ended)};
    tick = gtk_widget_add_tick_callback(
        GTK_WIDGET(panel->window()),
        +[](GtkWidget*, GdkFrameClock* clock, gpointer self) -> gboolean {
          return static_cast<HintPanel*>(self)->step(gdk_frame_clock_get_frame_time(clock));
        },
        this, nullptr);
    deadline = g_timeout_add(
        guint(kFadeDeadline.count()),
        +[](gpointer self) -> gboolean {
          auto* hint = static_cast<HintPanel*>(self);
          hint->deadline = 0;
          hint->endFade();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  gboolean step(gint64 frameTime) {
    if (!fade) return G_SOURCE_REMOVE;
    if (fade->start < 0) fade->start = frameTime;
    const double elapsed = double(frameTime - fade->start) / double(std::chrono::microseconds(kFadeDuration).count());
    if (elapsed >= 1) {
      tick = 0;
      endFade();
      return G_SOURCE_REMOVE;
    }
    setAlpha(fade->from + (fade->to - fade->from) * hintPanelFadeProgress(fade->curve, elapsed));
    return G_SOURCE_CONTINUE;
  }

  void endFade() {
    if (!fade) return;
    Fade ended = std::move(*fade);
    stopFade();
    setAlpha(ended.to);
    if (ended.ended) ended.ended();
  }

  void stopFade() {
    fade.reset();
    if (tick != 0 && panel && panel->window() != nullptr) {
      gtk_widget_remove_tick_callback(GTK_WIDGET(panel->window()), tick);
    }
    tick = 0;
    if (deadline != 0) g_source_remove(std::exchange(deadline, 0));
  }
};

MacOSFullscreenMascotHandoffHintPresenter::MacOSFullscreenMascotHandoffHintPresenter(
    std::function<double()> topLeftReferenceMaxY)
    : topLeftReferenceMaxY_(std::move(topLeftReferenceMaxY)) {}

MacOSFullscreenMascotHandoffHintPresenter::~MacOSFullscreenMascotHandoffHintPresenter() = default;

std::expected<void, HintPanelPresenting::Failure> MacOSFullscreenMascotHandoffHintPresenter::show(
    GtkWidget* view, const AppKitGlobalRect& frame) {
  if (panel_) {
    discard(view);
    return std::unexpected(Failure{Failure::alreadyPresented{}});
  }
  if (!isUsableFrame(frame.rawValue)) {
    discard(view);
    return std::unexpected(Failure{Failure::invalidFrame{frame}});
  }
  auto hint = std::make_unique<HintPanel>();
  hint->host = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_hexpand(view, TRUE);
  gtk_widget_set_vexpand(view, TRUE);
  gtk_box_append(GTK_BOX(hint->host), view);
  OwnedPanelOptions options;
  options.level = OwnedPanelLevel::screenSaver;
  options.frame = frame;
  options.content = hint->host;
  options.topLeftReferenceMaxY = topLeftReferenceMaxY_;
  GtkWidget* host = hint->host;
  options.opaquePixels = [host](int width, int height, double scale) { return pixelsOf(host, width, height, scale); };
  auto panel = OwnedPanel::create(std::move(options));
  if (!panel) {
    discard(host);
    return std::unexpected(Failure{Failure::visibilityPostconditionFailed{}});
  }
  hint->panel = std::move(*panel);
  hint->setAlpha(0);
  hint->panel->orderFront();
  if (!hint->panel->read().isVisible) return std::unexpected(Failure{Failure::visibilityPostconditionFailed{}});
  panel_ = std::move(hint);
  panel_->startFade(1, HintPanelTimingCurve::easeOut, {});
  return {};
}

void MacOSFullscreenMascotHandoffHintPresenter::dismiss(bool animated) {
  if (!panel_) return;
  std::unique_ptr<HintPanel> hint = std::move(panel_);
  if (!animated || !hint->panel->read().isVisible) {
    hint->stopFade();
    hint->panel->orderOut();
    return;  // closed as it goes
  }
  HintPanel* fading = hint.get();
  fadingOut_.push_back(std::move(hint));
  fading->startFade(0, HintPanelTimingCurve::easeIn, [this, fading] {
    // Closed from the main loop, outside the frame clock's callback that ended the fade.
    using Call = std::pair<MacOSFullscreenMascotHandoffHintPresenter*, HintPanel*>;
    fading->closing = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        +[](gpointer data) -> gboolean {
          auto* call = static_cast<Call*>(data);
          call->second->closing = 0;
          call->first->finishFadeOut(call->second);
          return G_SOURCE_REMOVE;
        },
        new Call(this, fading), +[](gpointer data) { delete static_cast<Call*>(data); });
  });
}

void MacOSFullscreenMascotHandoffHintPresenter::finishFadeOut(HintPanel* panel) {
  for (auto it = fadingOut_.begin(); it != fadingOut_.end(); ++it) {
    if (it->get() != panel) continue;
    (*it)->panel->orderOut();
    fadingOut_.erase(it);
    return;
  }
}

bool MacOSFullscreenMascotHandoffHintPresenter::hasPanel() const { return panel_ != nullptr; }

bool MacOSFullscreenMascotHandoffHintPresenter::isPanelVisible() const {
  return panel_ && panel_->panel->read().isVisible;
}

void MacOSFullscreenMascotHandoffHintPresenter::setFrame(const AppKitGlobalRect& frame) {
  if (!panel_ || !isUsableFrame(frame.rawValue)) return;
  panel_->panel->setFrame(frame);
  gtk_widget_queue_draw(panel_->host);
}

void MacOSFullscreenMascotHandoffHintPresenter::replaceRootView(GtkWidget* view) {
  if (!panel_) {
    discard(view);
    return;
  }
  GtkWidget* host = panel_->host;
  while (GtkWidget* child = gtk_widget_get_first_child(host)) gtk_box_remove(GTK_BOX(host), child);
  gtk_widget_set_hexpand(view, TRUE);
  gtk_widget_set_vexpand(view, TRUE);
  gtk_box_append(GTK_BOX(host), view);
}

OwnedPanel* MacOSFullscreenMascotHandoffHintPresenter::panel() const { return panel_ ? panel_->panel.get() : nullptr; }

double MacOSFullscreenMascotHandoffHintPresenter::panelAlpha() const { return panel_ ? panel_->alpha : 0; }

}  // namespace wayfern
