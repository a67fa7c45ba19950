#include "app/conversation/desktop_services/picker/x11_chooser_release_watch.hpp"

#include <glib-unix.h>

#include <algorithm>
#include <utility>

#include "platform/desktop/x11/x11_properties.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

constexpr std::chrono::milliseconds kReplyTimeout{500};

platform::X11Deadline replyDeadline() { return std::chrono::steady_clock::now() + kReplyTimeout; }

}  // namespace

std::unique_ptr<X11ChooserReleaseWatch> X11ChooserReleaseWatch::start(const std::string& displayName,
                                                                       std::uint32_t window,
                                                                       std::chrono::milliseconds limit,
                                                                       std::function<void()> released) {
  auto connection = platform::XcbConnection::open(displayName);
  std::unique_ptr<X11ChooserReleaseWatch> watch(new X11ChooserReleaseWatch(
      connection ? std::move(*connection) : nullptr, window, std::move(released)));
  watch->watch(limit);
  return watch;
}

X11ChooserReleaseWatch::X11ChooserReleaseWatch(std::unique_ptr<platform::XcbConnection> connection,
                                               std::uint32_t window, std::function<void()> released)
    : connection_(std::move(connection)), window_(window), released_(std::move(released)) {}

X11ChooserReleaseWatch::~X11ChooserReleaseWatch() {
  for (const unsigned int source : {readSource_, limitSource_, idleSource_}) {
    if (source != 0) g_source_remove(source);
  }
}

void X11ChooserReleaseWatch::watch(std::chrono::milliseconds limit) {
  // The selection is taken before the first reading: a change after it is announced.
  if (connection_) {
    const std::uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_->raw(), connection_->root(), XCB_CW_EVENT_MASK, &propertyChanges);
  }
  // Never called back from within `start`: its caller has the watch in hand first.
  const bool already = !connection_ || windowManagerLetGo();
  if (already) {
    idleSource_ = g_idle_add(&X11ChooserReleaseWatch::finishFrom<&X11ChooserReleaseWatch::idleSource_>, this);
    return;
  }
  readSource_ = g_unix_fd_add(connection_->descriptor(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                              +[](gint, GIOCondition, gpointer data) -> gboolean {
                                // Once it finished, the watch may be gone.
                                return static_cast<X11ChooserReleaseWatch*>(data)->readEvents() ? G_SOURCE_CONTINUE
                                                                                               : G_SOURCE_REMOVE;
                              },
                              this);
  limitSource_ = g_timeout_add(guint(limit.count()),
                               &X11ChooserReleaseWatch::finishFrom<&X11ChooserReleaseWatch::limitSource_>, this);
}

bool X11ChooserReleaseWatch::readEvents() {
  bool relevant = !connection_->readAvailable();
  while (auto event = connection_->nextEvent()) {
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
    const auto atom = reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->atom;
    relevant = relevant || atom == connection_->atoms().netActiveWindow || atom == connection_->atoms().netClientList;
  }
  // A lost connection tells nothing more: the limit does not wait for it.
  if (!relevant || !(connection_->lost() || windowManagerLetGo())) return true;
  readSource_ = 0;  // removed by its callback's answer
  finish();
  return false;
}

bool X11ChooserReleaseWatch::windowManagerLetGo() {
  auto* raw = connection_->raw();
  const auto& atoms = connection_->atoms();
  const auto clients = platform::requestProperty(raw, connection_->root(), atoms.netClientList, XCB_ATOM_WINDOW, 4096);
  const auto active = platform::requestProperty(raw, connection_->root(), atoms.netActiveWindow, XCB_ATOM_WINDOW, 1);
  auto clientsReply = connection_->reply<xcb_get_property_reply_t>(clients, replyDeadline());
  auto activeReply = connection_->reply<xcb_get_property_reply_t>(active, replyDeadline());
  // Unread, the lists say nothing: the limit decides.
  if (!clientsReply || !activeReply) return connection_->lost();
  const auto listed = platform::propertyValues(clientsReply->get(), XCB_ATOM_WINDOW);
  return std::ranges::find(listed.values, window_) == listed.values.end() &&
         platform::propertyValues(activeReply->get(), XCB_ATOM_WINDOW).first() != window_;
}

template <unsigned int X11ChooserReleaseWatch::*Source>
int X11ChooserReleaseWatch::finishFrom(void* data) {
  auto* watch = static_cast<X11ChooserReleaseWatch*>(data);
  watch->*Source = 0;  // gone once this answers
  watch->finish();
  return G_SOURCE_REMOVE;
}

void X11ChooserReleaseWatch::finish() {
  for (unsigned int* source : {&readSource_, &limitSource_}) {
    if (*source != 0) g_source_remove(*source);
    *source = 0;
  }
  if (auto released = std::exchange(released_, nullptr)) released();
}

}  // namespace wayfern
