#include "app/owned_windows/owned_panel.hpp"

#include <poll.h>
#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/xfixes.h>
#include <xcb/xcb.h>

#include <gdk/x11/gdkx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include <glib-unix.h>

#include "app/owned_windows/alpha_shape.hpp"
#include "app/owned_windows/companion_panel_window_type.hpp"
#include "platform/desktop/x11/x11_monitors.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::uint32_t kEveryDesktop = 0xFFFFFFFF;
// Pixels at least half opaque belong to the shape: a soft shadow's faint edge is cut rather than shown
// over whatever the server has beneath it.
constexpr std::uint8_t kShapeAlphaThreshold = 128;
// A read of the server's state; the server is local, so this only bounds a hung one.
constexpr std::chrono::milliseconds kReadDeadline{1000};

}  // namespace

// The panel's own connection to the X server: its changes, its reads and the events it waits for go
// through it, apart from GTK's connection, so waiting never takes an event GTK needs.
struct OwnedPanel::Server {
  std::unique_ptr<platform::XcbConnection> connection;
  xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
  xcb_atom_t skipPager = XCB_ATOM_NONE;
  xcb_atom_t sticky = XCB_ATOM_NONE;
  xcb_atom_t notificationType = XCB_ATOM_NONE;
  xcb_atom_t compositingManagerSelection = XCB_ATOM_NONE;
  bool hasShape = false;
  std::uint8_t selectionNotify = 0;  // the event type XFixes gives a change of a selection's owner
  std::vector<ShapeRectangle> boundingShape;  // the last one set
  bool boundingShapeSet = false;
  bool followsContentShape = false;  // no compositing manager runs
  std::optional<PixelFrame> knownFrame;  // the panel's frame in the server's last report of it
  struct AskedSize {
    int width = 1;
    int height = 1;
  } asked;  // the size last asked of the server
  unsigned int queuedEventsSource = 0;  // the idle turn that handles events read while waiting for a reply
  // Where the primary monitor's top-left corner is in root pixels, kept so that a move costs no round
  // trip: read again when RandR reports a change of the screen, its outputs or their CRTCs. A monitor a
  // client defines by itself (RandR's SetMonitor) comes with no event: a panel made after it has it.
  struct PrimaryMonitorOrigin {
    int x = 0;
    int y = 0;
    std::uint8_t screenChangeEvent = 0;  // 0 without RandR: the root's corner is the only origin
    std::uint8_t notifyEvent = 0;
  } primaryOrigin;

  xcb_connection_t* raw() const { return connection->raw(); }
  // A compositing manager owns the screen's _NET_WM_CM_S0 selection (GTK reads it only at its start).
  bool compositingManagerRuns() const {
    auto owner = connection->reply<xcb_get_selection_owner_reply_t>(
        xcb_get_selection_owner(raw(), compositingManagerSelection), deadline());
    return owner && (*owner)->owner != XCB_WINDOW_NONE;
  }
  const platform::X11Atoms& atoms() const { return connection->atoms(); }
  platform::X11Deadline deadline() const { return SteadyClock::now() + kReadDeadline; }

  xcb_atom_t intern(const char* name) const {
    auto reply = connection->reply<xcb_intern_atom_reply_t>(
        xcb_intern_atom(raw(), 0, std::uint16_t(std::char_traits<char>::length(name)), name), deadline());
    return reply ? (*reply)->atom : xcb_atom_t(XCB_ATOM_NONE);
  }
  bool reportsMonitorChange(std::uint8_t type) const {
    return primaryOrigin.screenChangeEvent != 0 &&
           (type == primaryOrigin.screenChangeEvent || type == primaryOrigin.notifyEvent);
  }
  // Keeps the last origin read when the server cannot tell.
  void readPrimaryOrigin() {
    if (primaryOrigin.screenChangeEvent == 0) return;
    const auto layout = platform::readMonitorLayout(*connection, deadline());
    if (!layout) return;
    primaryOrigin.x = int(std::lround(layout->origin().x));
    primaryOrigin.y = int(std::lround(layout->origin().y));
  }
  // A round trip: everything sent before it has been done by the server.
  void sync() const { (void)connection->reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(raw()), deadline()); }

  std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
    auto reply = connection->reply<xcb_get_property_reply_t>(
        xcb_get_property(raw(), 0, window, property, type, 0, 64), deadline());
    if (!reply || (*reply)->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply->get()));
    return {values, values + xcb_get_property_value_length(reply->get()) / 4};
  }
  void setCardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::vector<std::uint32_t>& values) {
    xcb_change_property(raw(), XCB_PROP_MODE_REPLACE, window, property, type, 32, std::uint32_t(values.size()),
                        values.data());
  }
};

std::expected<std::unique_ptr<OwnedPanel>, std::string> OwnedPanel::create(OwnedPanelOptions options) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
    return std::unexpected(std::string("our panels need GTK on an X11 display (GDK_BACKEND=x11); there is none"));
  }
  auto connection = platform::XcbConnection::open(gdk_display_get_name(display));
  if (!connection) {
    return std::unexpected("cannot connect to the X server " + std::string(gdk_display_get_name(display)) +
                           " for our panels: " + connection.error().describe());
  }
  auto server = std::make_unique<Server>();
  server->connection = std::move(*connection);
  server->skipTaskbar = server->intern("_NET_WM_STATE_SKIP_TASKBAR");
  server->skipPager = server->intern("_NET_WM_STATE_SKIP_PAGER");
  server->sticky = server->intern("_NET_WM_STATE_STICKY");
  server->notificationType = server->intern("_NET_WM_WINDOW_TYPE_NOTIFICATION");
  server->compositingManagerSelection = server->intern("_NET_WM_CM_S0");
  const xcb_query_extension_reply_t* shape = xcb_get_extension_data(server->raw(), &xcb_shape_id);
  server->hasShape = shape != nullptr && shape->present;
  if (!server->hasShape) return std::unexpected(std::string("the X server has no SHAPE extension, which our panels need"));
  // A compositing manager may start or stop while a panel shows: the panel hears of it from XFixes.
  const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(server->raw(), &xcb_xfixes_id);
  if (fixes == nullptr || !fixes->present ||
      !server->connection->reply<xcb_xfixes_query_version_reply_t>(
          xcb_xfixes_query_version(server->raw(), XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), server->deadline())) {
    return std::unexpected(std::string("the X server has no XFIXES extension, which our panels need"));
  }
  server->selectionNotify = std::uint8_t(fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(server->raw(), &xcb_randr_id);
  if (randr != nullptr && randr->present) {
    server->primaryOrigin.screenChangeEvent = std::uint8_t(randr->first_event + XCB_RANDR_SCREEN_CHANGE_NOTIFY);
    server->primaryOrigin.notifyEvent = std::uint8_t(randr->first_event + XCB_RANDR_NOTIFY);
    xcb_randr_select_input(server->raw(), server->connection->root(),
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    server->readPrimaryOrigin();
  }
  xcb_xfixes_select_selection_input(server->raw(), server->connection->root(), server->compositingManagerSelection,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  return std::unique_ptr<OwnedPanel>(new OwnedPanel(std::move(options), std::move(server)));
}

OwnedPanel::OwnedPanel(OwnedPanelOptions options, std::unique_ptr<Server> server)
    : server_(std::move(server)),
      topLeftReferenceMaxY_(std::move(options.topLeftReferenceMaxY)),
      registry_(options.registry),
      level_(options.level),
      content_(options.content),
      opaquePixels_(std::move(options.opaquePixels)) {
  const OwnedPanel::PixelFrame frame = rootPixelFrameOf(options.frame, pixelReference());
  // A companion's window is of the companion panel type, so that holders of the window alone know it.
  window_ = options.kind == OwnedPanelKind::companion ? GTK_WINDOW(g_object_new(companionPanelWindowType(), nullptr))
                                                      : GTK_WINDOW(gtk_window_new());
  gtk_window_set_decorated(window_, FALSE);
  gtk_window_set_title(window_, "Corvane Talvo");
  // What the content does not draw stays transparent.
  gtk_widget_remove_css_class(GTK_WIDGET(window_), "background");
  gtk_window_set_child(window_, content_);
  gtk_widget_realize(GTK_WIDGET(window_));
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
  windowID_ = std::uint32_t(gdk_x11_surface_get_xid(surface));
  // GTK works the window's size out again at each show and layout from the size it last heard of, which
  // lags behind frames set on the panel's own connection (given a frame while hidden, the panel showed
  // with the larger of its old and new width, and of its old and new height), and within the monitor's
  // work area, which a frame may reach past (the shadow below a window reaching the work area's bottom,
  // a full-screen tile over a desktop panel). After the window's own answer, the size is the one last
  // asked of the server.
  computeSizeHandler_ = g_signal_connect_after(surface, "compute-size",
                                               G_CALLBACK(+[](GdkToplevel*, GdkToplevelSize* size, OwnedPanel* self) {
                                                 gdk_toplevel_size_set_size(size, self->server_->asked.width,
                                                                            self->server_->asked.height);
                                               }),
                                               this);

  xcb_connection_t* raw = server_->raw();
  const xcb_window_t root = server_->connection->root();
  // Before the first map: the window manager never manages, frames or focuses it.
  const std::uint32_t overrideRedirect = 1;
  xcb_change_window_attributes(raw, windowID_, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
  const std::uint32_t ownEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(raw, windowID_, XCB_CW_EVENT_MASK, &ownEvents);
  followCompositingManager();
  // The windows mapped and restacked beside it, to stay above them.
  const std::uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(raw, root, XCB_CW_EVENT_MASK, &rootEvents);
  placeAt(frame);
  applyDesktopHints();
  server_->sync();
  handleServerEvents();
  if (registry_ != nullptr) registry_->add(windowID_, options.kind);

  serverWatch_ = g_unix_fd_add(
      server_->connection->descriptor(), G_IO_IN,
      +[](int, GIOCondition, gpointer self) -> gboolean {
        static_cast<OwnedPanel*>(self)->handleServerEvents();
        return G_SOURCE_CONTINUE;
      },
      this);
  frameClock_ = GDK_FRAME_CLOCK(g_object_ref(gdk_surface_get_frame_clock(surface)));
  paintHandler_ = g_signal_connect_swapped(frameClock_, "after-paint", G_CALLBACK(+[](OwnedPanel* self) {
                                             self->followContentShape();
                                           }),
                                           this);
}

OwnedPanel::~OwnedPanel() { close(); }

void OwnedPanel::close() {
  if (window_ == nullptr) return;
  g_source_remove(std::exchange(serverWatch_, 0));
  if (server_->queuedEventsSource != 0) g_source_remove(std::exchange(server_->queuedEventsSource, 0));
  g_signal_handler_disconnect(frameClock_, std::exchange(paintHandler_, 0));
  g_signal_handler_disconnect(gtk_native_get_surface(GTK_NATIVE(window_)), std::exchange(computeSizeHandler_, 0));
  g_object_unref(std::exchange(frameClock_, nullptr));
  if (registry_ != nullptr) registry_->remove(windowID_);
  const bool wasMapped = gtk_widget_get_mapped(GTK_WIDGET(window_));
  GtkWindow* window = std::exchange(window_, nullptr);
  content_ = nullptr;
  if (!everMapped_) {
    // GTK would still run the layout a panel never shown has due on its destroyed surface and reach the
    // freed window: it is destroyed once that frame ran, at the main loop's lowest priority.
    g_idle_add_full(G_PRIORITY_LOW, +[](gpointer unused) -> gboolean {
      gtk_window_destroy(GTK_WINDOW(unused));
      return G_SOURCE_REMOVE;
    }, window, nullptr);
    return;
  }
  gtk_window_destroy(window);
  GdkDisplay* display = gdk_display_get_default();
  if (display != nullptr) gdk_display_sync(display);
  if (wasMapped) waitForOwnEvent(XCB_UNMAP_NOTIFY, [](const void*) { return true; });
}

// What GTK wrote at its map replaced: the type, the states and the hints are set again each time.
void OwnedPanel::applyDesktopHints() {
  const platform::X11Atoms& atoms = server_->atoms();
  const xcb_atom_t type =
      level_ == OwnedPanelLevel::screenSaver ? server_->notificationType : xcb_atom_t(atoms.netWmWindowTypeUtility);
  server_->setCardinals(windowID_, atoms.netWmWindowType, XCB_ATOM_ATOM, {type});
  std::vector<std::uint32_t> states{server_->sticky, server_->skipTaskbar, server_->skipPager};
  if (level_ != OwnedPanelLevel::normal) states.push_back(atoms.netWmStateAbove);
  server_->setCardinals(windowID_, atoms.netWmState, XCB_ATOM_ATOM, states);
  server_->setCardinals(windowID_, atoms.netWmDesktop, XCB_ATOM_CARDINAL, {kEveryDesktop});
  // WM_HINTS: flags InputHint (1), input false; the other seven fields unused.
  server_->setCardinals(windowID_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, {1, 0, 0, 0, 0, 0, 0, 0, 0});
}

void OwnedPanel::orderFront() {
  if (window_ == nullptr) return;
  if (!gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    // Presenting a toplevel maps it; GTK asks nobody to activate it.
    gtk_widget_set_visible(GTK_WIDGET(window_), TRUE);
    everMapped_ = true;
    gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(window_)));
    applyDesktopHints();
    waitForOwnEvent(XCB_MAP_NOTIFY, [](const void*) { return true; });
  }
  restack();
}

void OwnedPanel::orderOut() {
  if (window_ == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(window_))) return;
  gtk_widget_set_visible(GTK_WIDGET(window_), FALSE);
  gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(window_)));
  waitForOwnEvent(XCB_UNMAP_NOTIFY, [](const void*) { return true; });
}

// At the normal level a panel whose window is gone stays where it is.
void OwnedPanel::restack() {
  if (level_ == OwnedPanelLevel::normal) {
    if (target_ != 0) (void)orderAbove(target_);
    return;
  }
  raiseToLevel();
  server_->sync();
  handleServerEvents();
}

// A screen-saver panel goes to the top; a floating one as high as it can go beneath every screen-saver
// window, so a level never depends on which panel showed last.
void OwnedPanel::raiseToLevel() {
  const std::optional<std::uint32_t> ceiling =
      level_ == OwnedPanelLevel::floating ? lowestScreenSaverWindow() : std::nullopt;
  if (ceiling) {
    const std::array<std::uint32_t, 2> values{*ceiling, XCB_STACK_MODE_BELOW};
    xcb_configure_window(server_->raw(), windowID_, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                         values.data());
  } else {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(server_->raw(), windowID_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  }
  server_->connection->flush();
}

// Whether a floating panel stands where it should: above every managed window, below every screen-saver one.
bool OwnedPanel::standsAtItsLevel() const {
  if (!isAboveManagedWindows()) return false;
  if (level_ != OwnedPanelLevel::floating) return true;
  const std::optional<std::uint32_t> ceiling = lowestScreenSaverWindow();
  if (!ceiling) return true;
  const std::vector<std::uint32_t> children = rootChildren();
  return std::ranges::find(children, windowID_) < std::ranges::find(children, *ceiling);
}

// The lowest mapped window at the screen-saver level other than this panel (ours or another's): one that
// bypasses the window manager, kept above with the notification type.
std::optional<std::uint32_t> OwnedPanel::lowestScreenSaverWindow() const {
  const platform::X11Atoms& atoms = server_->atoms();
  for (const std::uint32_t child : rootChildren()) {
    if (isOwn(child)) continue;
    auto attributes = server_->connection->reply<xcb_get_window_attributes_reply_t>(
        xcb_get_window_attributes(server_->raw(), child), server_->deadline());
    if (!attributes || !(*attributes)->override_redirect || (*attributes)->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    const auto types = server_->cardinals(child, atoms.netWmWindowType, XCB_ATOM_ATOM);
    const auto states = server_->cardinals(child, atoms.netWmState, XCB_ATOM_ATOM);
    if (std::ranges::find(types, server_->notificationType) != types.end() &&
        std::ranges::find(states, atoms.netWmStateAbove) != states.end()) {
      return child;
    }
  }
  return std::nullopt;
}

std::expected<void, OwnedPanelOrderingFailure> OwnedPanel::orderAbove(std::uint32_t target) {
  if (window_ == nullptr) return std::unexpected(OwnedPanelOrderingFailure::panelClosed());
  if (target == 0) return std::unexpected(OwnedPanelOrderingFailure::invalidTargetWindow());
  const auto topLevel = topLevelOf(target);
  if (!topLevel) return std::unexpected(OwnedPanelOrderingFailure::targetMissing(target));
  if (level_ != OwnedPanelLevel::normal || target_ != target) {
    level_ = OwnedPanelLevel::normal;
    target_ = target;
    applyDesktopHints();
  }
  handleQueuedEventsSoon();
  if (!gtk_widget_get_mapped(GTK_WIDGET(window_)) || windowBelow() == *topLevel) return {};
  const std::array<std::uint32_t, 2> values{*topLevel, XCB_STACK_MODE_ABOVE};
  const xcb_void_cookie_t cookie = xcb_configure_window_checked(
      server_->raw(), windowID_, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values.data());
  // After the round trip the check finds the server's answer at hand and never blocks. The frame may
  // have gone between the two requests: the server then refuses the sibling.
  server_->sync();
  if (xcb_generic_error_t* error = xcb_request_check(server_->raw(), cookie)) {
    const std::uint8_t code = error->error_code;
    std::free(error);
    return std::unexpected(code == XCB_WINDOW ? OwnedPanelOrderingFailure::targetMissing(target)
                                              : OwnedPanelOrderingFailure::orderRejected(code));
  }
  waitForOwnEvent(XCB_CONFIGURE_NOTIFY, [&](const void* event) {
    return static_cast<const xcb_configure_notify_event_t*>(event)->above_sibling == *topLevel;
  });
  return {};
}

void OwnedPanel::setFrame(const AppKitGlobalRect& frame) {
  if (window_ == nullptr) return;
  handleServerEvents();  // a monitor change among them moves the origin the frame is placed from
  const OwnedPanel::PixelFrame pixels = rootPixelFrameOf(frame, pixelReference());
  if (server_->knownFrame == pixels) return;
  placeAt(pixels);
  server_->connection->flush();
  waitForOwnEvent(XCB_CONFIGURE_NOTIFY, [&](const void* event) {
    const auto* configure = static_cast<const xcb_configure_notify_event_t*>(event);
    return configure->x == pixels.x && configure->y == pixels.y && configure->width == pixels.width &&
           configure->height == pixels.height;
  });
}

void OwnedPanel::setFrameOrigin(const AppKitGlobalPoint& origin) {
  if (window_ == nullptr) return;
  handleServerEvents();
  const double height = server_->knownFrame ? server_->knownFrame->height : 1;
  const OwnedPanel::PixelFrame pixels = rootPixelFrameOf(AppKitGlobalRect{{origin.rawValue.x, origin.rawValue.y, 1, height}},
                                                             pixelReference());
  if (server_->knownFrame && server_->knownFrame->x == pixels.x && server_->knownFrame->y == pixels.y) return;
  const std::array<std::uint32_t, 2> values{std::uint32_t(pixels.x), std::uint32_t(pixels.y)};
  xcb_configure_window(server_->raw(), windowID_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values.data());
  server_->connection->flush();
  waitForOwnEvent(XCB_CONFIGURE_NOTIFY, [&](const void* event) {
    const auto* configure = static_cast<const xcb_configure_notify_event_t*>(event);
    return configure->x == pixels.x && configure->y == pixels.y;
  });
}

void OwnedPanel::setLevel(OwnedPanelLevel level) {
  if (window_ == nullptr || level == OwnedPanelLevel::normal) return;
  level_ = level;
  target_ = 0;
  applyDesktopHints();
  restack();
}

void OwnedPanel::setIgnoresMouseEvents(bool ignores) {
  if (window_ == nullptr) return;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
  if (ignores) {
    cairo_region_t* nothing = cairo_region_create();
    gdk_surface_set_input_region(surface, nothing);
    cairo_region_destroy(nothing);
  } else {
    gdk_surface_set_input_region(surface, nullptr);
  }
  gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(window_)));
}

void OwnedPanel::setAlpha(double alpha) {
  if (window_ == nullptr) return;
  alpha_ = std::clamp(alpha, 0.0, 1.0);
  gtk_widget_set_opacity(GTK_WIDGET(window_), alpha_);
  followContentShape();
  server_->sync();
}

// The pixels a person should see, nothing at alpha 0.
std::vector<ShapeRectangle> OwnedPanel::visibleShape() const {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  const int width = gtk_widget_get_width(GTK_WIDGET(window_)) * scale;
  const int height = gtk_widget_get_height(GTK_WIDGET(window_)) * scale;
  if (alpha_ <= 0 || width <= 0 || height <= 0) return {};
  if (!opaquePixels_) return {{0, 0, width, height}};
  cairo_surface_t* image = opaquePixels_(width, height, scale);
  if (image == nullptr) return {};
  std::vector<ShapeRectangle> shape;
  cairo_surface_flush(image);
  const int stride = cairo_image_surface_get_stride(image);
  const std::span<const std::uint8_t> pixels{cairo_image_surface_get_data(image), std::size_t(stride) * std::size_t(height)};
  if (cairo_image_surface_get_width(image) == width && cairo_image_surface_get_height(image) == height) {
    const cairo_format_t format = cairo_image_surface_get_format(image);
    if (format == CAIRO_FORMAT_A8) shape = opaqueRectanglesOfMask(pixels, width, height, stride, kShapeAlphaThreshold);
    if (format == CAIRO_FORMAT_ARGB32) shape = opaqueRectangles(pixels, width, height, stride, kShapeAlphaThreshold);
  }
  cairo_surface_destroy(image);
  return shape;
}

void OwnedPanel::followContentShape() {
  if (window_ == nullptr || !server_->followsContentShape) return;
  xcb_connection_t* raw = server_->raw();
  std::vector<ShapeRectangle> shape = visibleShape();
  if (server_->boundingShapeSet && shape == server_->boundingShape) return;
  std::vector<xcb_rectangle_t> rectangles;
  rectangles.reserve(shape.size());
  for (const ShapeRectangle& rectangle : shape) {
    rectangles.push_back({std::int16_t(rectangle.x), std::int16_t(rectangle.y), std::uint16_t(rectangle.width),
                          std::uint16_t(rectangle.height)});
  }
  xcb_shape_rectangles(raw, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, windowID_, 0, 0,
                       std::uint32_t(rectangles.size()), rectangles.data());
  server_->connection->flush();
  server_->boundingShape = std::move(shape);
  server_->boundingShapeSet = true;
}

// Without a compositing manager transparent pixels show what the server had there: the shape follows
// the pixels a person should see, and nothing shows before the first drawing gives it. With one, the
// whole rectangle blends. Checked when the panel is made and whenever the manager starts or stops.
void OwnedPanel::followCompositingManager() {
  const bool shaped = !server_->compositingManagerRuns();
  if (shaped == server_->followsContentShape && server_->boundingShapeSet == shaped) return;
  server_->followsContentShape = shaped;
  xcb_connection_t* raw = server_->raw();
  server_->boundingShape.clear();
  server_->boundingShapeSet = shaped;
  if (shaped) {
    xcb_shape_rectangles(raw, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, windowID_, 0, 0, 0,
                         nullptr);
  } else {
    xcb_shape_mask(raw, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, windowID_, 0, 0, XCB_PIXMAP_NONE);
  }
  server_->connection->flush();
  // Drawn again: the next frame gives the shape, or fills the rectangle the shape no longer cut.
  if (content_ != nullptr) gtk_widget_queue_draw(content_);
}

void OwnedPanel::handleServerEvents() {
  bool othersRestacked = false;
  bool compositingChanged = false;
  server_->connection->readAvailable();
  while (auto event = server_->connection->nextEvent()) {
    if ((event->response_type & 0x7F) == server_->selectionNotify) {
      compositingChanged = true;
    } else {
      othersRestacked |= noteEvent(*event);
    }
  }
  if (compositingChanged) followCompositingManager();
  if (othersRestacked) keepStacked();
  if (compositingChanged || othersRestacked) handleQueuedEventsSoon();
}

void OwnedPanel::handleQueuedEventsSoon() const {
  if (server_->queuedEventsSource != 0 || window_ == nullptr) return;
  server_->queuedEventsSource = g_idle_add(+[](gpointer data) -> gboolean {
    auto* self = static_cast<OwnedPanel*>(data);
    self->server_->queuedEventsSource = 0;
    self->handleServerEvents();
    return G_SOURCE_REMOVE;
  }, const_cast<OwnedPanel*>(this));
}

bool OwnedPanel::noteEvent(const xcb_generic_event_t& event) {
  const std::uint8_t type = event.response_type & 0x7F;
  if (type == XCB_CONFIGURE_NOTIFY) {
    const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
    if (!isOwn(configure.window)) return true;
    // Reported to both masks: the one to the root's substructure and the panel's own say the same.
    server_->knownFrame = PixelFrame{configure.x, configure.y, configure.width, configure.height};
    return false;
  }
  if (type == XCB_MAP_NOTIFY) return !isOwn(reinterpret_cast<const xcb_map_notify_event_t&>(event).window);
  if (server_->reportsMonitorChange(type)) server_->readPrimaryOrigin();
  return false;
}

// Another window mapped or restacked. A floating or screen-saver panel below a managed window goes
// above it again (windows that bypass the window manager, menus, tooltips, ours, may stay above it), a
// floating one above a screen-saver one beneath it; a normal one no longer directly above its window's
// frame goes back onto it.
void OwnedPanel::keepStacked() {
  if (window_ == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(window_))) return;
  if (level_ == OwnedPanelLevel::normal) {
    if (target_ != 0) (void)orderAbove(target_);
    return;
  }
  if (!standsAtItsLevel()) raiseToLevel();
}

bool OwnedPanel::waitForOwnEvent(std::uint8_t type, const std::function<bool(const void* event)>& matches) {
  const auto deadline = SteadyClock::now() + kServerEventWait;
  platform::XcbConnection& connection = *server_->connection;
  bool othersRestacked = false;
  bool compositingChanged = false;
  const auto done = [&](bool seen) {
    if (compositingChanged) followCompositingManager();
    if (othersRestacked) keepStacked();
    handleQueuedEventsSoon();  // those after the one it waited for
    return seen;
  };
  for (;;) {
    while (auto event = connection.nextEvent()) {
      const std::uint8_t eventType = event->response_type & 0x7F;
      if (eventType == server_->selectionNotify) {
        compositingChanged = true;
        continue;
      }
      othersRestacked |= noteEvent(*event);
      xcb_window_t window = XCB_WINDOW_NONE;
      if (eventType == XCB_CONFIGURE_NOTIFY) window = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get())->window;
      if (eventType == XCB_MAP_NOTIFY) window = reinterpret_cast<const xcb_map_notify_event_t*>(event.get())->window;
      if (eventType == XCB_UNMAP_NOTIFY) window = reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get())->window;
      if (isOwn(window) && eventType == type && matches(event.get())) return done(true);
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0 || connection.lost()) return done(false);
    pollfd socket{connection.descriptor(), POLLIN, 0};
    ::poll(&socket, 1, int(left.count()));
    connection.readAvailable();
  }
}

void OwnedPanel::placeAt(const PixelFrame& frame) {
  server_->asked = {frame.width, frame.height};
  const std::array<std::uint32_t, 4> values{std::uint32_t(frame.x), std::uint32_t(frame.y), std::uint32_t(frame.width),
                                            std::uint32_t(frame.height)};
  xcb_configure_window(server_->raw(), windowID_,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       values.data());
}

// The root's children, bottom first; none when the server did not answer.
std::vector<std::uint32_t> OwnedPanel::rootChildren() const {
  platform::XcbConnection& connection = *server_->connection;
  auto tree = connection.reply<xcb_query_tree_reply_t>(xcb_query_tree(server_->raw(), connection.root()), server_->deadline());
  if (!tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree->get());
  return {children, children + xcb_query_tree_children_length(tree->get())};
}

// No mapped window the window manager manages is stacked above the panel.
bool OwnedPanel::isAboveManagedWindows() const {
  const std::vector<std::uint32_t> children = rootChildren();
  const auto own = std::ranges::find(children, windowID_);
  if (own == children.end()) return false;
  for (auto above = own + 1; above < children.end(); ++above) {
    auto other = server_->connection->reply<xcb_get_window_attributes_reply_t>(
        xcb_get_window_attributes(server_->raw(), *above), server_->deadline());
    if (other && !(*other)->override_redirect && (*other)->map_state == XCB_MAP_STATE_VIEWABLE) return false;
  }
  return true;
}

std::uint32_t OwnedPanel::windowBelow() const {
  const std::vector<std::uint32_t> children = rootChildren();
  const auto own = std::ranges::find(children, windowID_);
  return own != children.end() && own != children.begin() ? *(own - 1) : 0;
}

std::optional<std::uint32_t> OwnedPanel::topLevelOf(std::uint32_t window) const {
  platform::XcbConnection& connection = *server_->connection;
  for (std::uint32_t current = window;;) {
    auto tree = connection.reply<xcb_query_tree_reply_t>(xcb_query_tree(server_->raw(), current), server_->deadline());
    if (!tree) return std::nullopt;
    const xcb_window_t parent = (*tree)->parent;
    if (parent == connection.root() || parent == XCB_WINDOW_NONE) return current;
    current = parent;
  }
}

bool OwnedPanel::isOwn(std::uint32_t window) const { return window != 0 && window == windowID_; }

bool OwnedPanel::isShapedToContent() const { return server_->followsContentShape; }

AppKitGlobalRect OwnedPanel::placedFrame(const AppKitGlobalRect& frame) const {
  const RootPixelReference reference = pixelReference();
  return globalFrameOfRootPixels(rootPixelFrameOf(frame, reference), reference);
}

AppKitGlobalPoint OwnedPanel::globalPointOfRootPixel(int x, int y) const {
  return wayfern::globalPointOfRootPixel(x, y, pixelReference());
}

RootPixelReference OwnedPanel::pixelReference() const {
  return {topLeftReferenceMaxY_(), server_->primaryOrigin.x, server_->primaryOrigin.y};
}

std::uint32_t OwnedPanel::requestsSent() const {
  const std::uint32_t sequence = xcb_no_operation(server_->raw()).sequence;
  server_->connection->flush();
  return sequence;
}

OwnedPanelReading OwnedPanel::read() const {
  OwnedPanelReading reading;
  if (windowID_ == 0) return reading;
  platform::XcbConnection& connection = *server_->connection;
  xcb_connection_t* raw = server_->raw();
  const platform::X11Atoms& atoms = server_->atoms();
  const xcb_window_t root = connection.root();
  auto attributes = connection.reply<xcb_get_window_attributes_reply_t>(xcb_get_window_attributes(raw, windowID_),
                                                                       server_->deadline());
  if (!attributes) return reading;  // gone from the server
  auto geometry = connection.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(raw, windowID_), server_->deadline());
  auto origin = connection.reply<xcb_translate_coordinates_reply_t>(
      xcb_translate_coordinates(raw, windowID_, root, 0, 0), server_->deadline());
  if (geometry && origin) {
    reading.frame = globalFrameOfRootPixels(
        {(*origin)->dst_x, (*origin)->dst_y, (*geometry)->width, (*geometry)->height}, pixelReference());
  }
  reading.isVisible = (*attributes)->map_state != XCB_MAP_STATE_UNMAPPED;
  reading.behaviour.unmanaged = (*attributes)->override_redirect != 0;

  const auto types = server_->cardinals(windowID_, atoms.netWmWindowType, XCB_ATOM_ATOM);
  const auto states = server_->cardinals(windowID_, atoms.netWmState, XCB_ATOM_ATOM);
  const auto has = [](const std::vector<std::uint32_t>& values, xcb_atom_t atom) {
    return std::ranges::find(values, atom) != values.end();
  };
  if (reading.behaviour.unmanaged && has(states, atoms.netWmStateAbove)) {
    reading.level = has(types, server_->notificationType) ? kScreenSaverWindowLevel : platform::kFloatingWindowLevel;
  }
  const auto desktop = server_->cardinals(windowID_, atoms.netWmDesktop, XCB_ATOM_CARDINAL);
  reading.behaviour.onEveryDesktop = desktop.size() == 1 && desktop[0] == kEveryDesktop;
  reading.behaviour.outsideWindowCycle = has(states, server_->skipTaskbar) && has(states, server_->skipPager);
  const auto hints = server_->cardinals(windowID_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
  reading.behaviour.refusesInputFocus = hints.size() >= 2 && (hints[0] & 1) != 0 && hints[1] == 0;

  if (auto input = connection.reply<xcb_shape_get_rectangles_reply_t>(
          xcb_shape_get_rectangles(raw, windowID_, XCB_SHAPE_SK_INPUT), server_->deadline())) {
    reading.ignoresMouseEvents = (*input)->rectangles_len == 0;
  }
  reading.isAboveManagedWindows = isAboveManagedWindows();
  reading.windowBelow = windowBelow();
  if (auto focus = connection.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(raw), server_->deadline())) {
    reading.hasInputFocus = isOwn((*focus)->focus);
  }
  const auto active = server_->cardinals(root, atoms.netActiveWindow, XCB_ATOM_WINDOW);
  reading.isActiveWindow = active.size() == 1 && isOwn(active[0]);
  handleQueuedEventsSoon();
  return reading;
}

}  // namespace wayfern
