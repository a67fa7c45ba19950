#include "app/computer_use/keyboard_input/x11_clipboard.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#include "foundation/concurrency/checked_condition_variable.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {

namespace {

using PasteReason = ComputerKeyboardRoutingFailure::Case;
using PasteFailure = ComputerKeyboardRoutingFailure;
using SteadyClock = std::chrono::steady_clock;

platform::X11Deadline clipboardDeadline() { return SteadyClock::now() + MacOSComputerX11Clipboard::kServerDeadline; }

std::unexpected<PasteFailure> refuse(PasteReason reason) { return std::unexpected(PasteFailure(reason)); }

struct ServedEntry {
  xcb_atom_t atom = XCB_ATOM_NONE;
  MacOSComputerPasteboardEntry entry;
};

}  // namespace

struct MacOSComputerX11Clipboard::Server {
  std::unique_ptr<platform::XcbConnection> connection;
  xcb_window_t window = 0;
  xcb_atom_t clipboard = XCB_ATOM_NONE;
  xcb_atom_t targets = XCB_ATOM_NONE;
  xcb_atom_t timestamp = XCB_ATOM_NONE;
  xcb_atom_t incr = XCB_ATOM_NONE;
  xcb_atom_t transferProperty = XCB_ATOM_NONE;
  std::vector<xcb_atom_t> skipped;  // targets that name no content: TARGETS, MULTIPLE and the like
  std::size_t maximumPropertyBytes = 0;
  int wake = -1;

  std::mutex mutex;  // the connection and everything below
  foundation::CheckedConditionVariable notified;
  std::deque<platform::XcbReply<xcb_generic_event_t>> selectionNotifies;
  bool owning = false;
  std::vector<ServedEntry> served;
  std::int64_t changeCount = 0;
  std::optional<std::uint64_t> active;
  xcb_atom_t pasteAtom = XCB_ATOM_NONE;
  std::uint32_t targetBase = 0;
  bool supplied = false;
  std::function<void()> onRead;
  std::jthread thread;

  ~Server() {
    if (thread.joinable()) {
      thread.request_stop();
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
      thread.join();
    }
    if (wake >= 0) ::close(wake);
  }

  std::optional<xcb_atom_t> intern(std::string_view name) {
    auto reply = connection->reply<xcb_intern_atom_reply_t>(
        xcb_intern_atom(connection->raw(), 0, static_cast<std::uint16_t>(name.size()), name.data()), clipboardDeadline());
    if (!reply) return std::nullopt;
    return (*reply)->atom;
  }

  std::optional<std::string> atomName(xcb_atom_t atom) {
    auto reply = connection->reply<xcb_get_atom_name_reply_t>(xcb_get_atom_name(connection->raw(), atom), clipboardDeadline());
    if (!reply) return std::nullopt;
    return std::string(xcb_get_atom_name_name(reply->get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply->get())));
  }

  // Answers readers, keeps what the snapshot waits for; under the lock.
  void handle(platform::XcbReply<xcb_generic_event_t> event) {
    switch (event->response_type & 0x7F) {
      case XCB_SELECTION_NOTIFY:
        selectionNotifies.push_back(std::move(event));
        notified.notify_all();
        return;
      case XCB_SELECTION_CLEAR:
        if (reinterpret_cast<xcb_selection_clear_event_t*>(event.get())->selection != clipboard) return;
        owning = false;
        served.clear();
        ++changeCount;
        return;
      case XCB_SELECTION_REQUEST:
        answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
        return;
      default: return;
    }
  }

  void answer(const xcb_selection_request_event_t& request) {
    xcb_selection_notify_event_t reply{};
    reply.response_type = XCB_SELECTION_NOTIFY;
    reply.time = request.time;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.property = XCB_ATOM_NONE;
    const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
    if (owning && request.selection == clipboard) {
      if (request.target == targets) {
        std::vector<xcb_atom_t> offered{targets};
        for (const auto& served_entry : served) offered.push_back(served_entry.atom);
        xcb_change_property(connection->raw(), XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(offered.size()), offered.data());
        reply.property = property;
      } else if (const auto found = std::ranges::find(served, request.target, &ServedEntry::atom); found != served.end() &&
                                                                                                 found->entry.data.size() <= maximumPropertyBytes) {
        xcb_change_property(connection->raw(), XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                            static_cast<std::uint32_t>(found->entry.data.size()), found->entry.data.data());
        reply.property = property;
        // Only the target application's own client counts as the reader of a paste.
        const auto mask = connection->resourceMask();
        if (active && request.target == pasteAtom && (request.requestor & ~mask) == targetBase) {
          supplied = true;
          if (onRead) onRead();
        }
      }
    }
    xcb_send_event(connection->raw(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&reply));
    connection->flush();
  }

  void serve(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      pollfd watched[2] = {{connection->descriptor(), POLLIN, 0}, {wake, POLLIN, 0}};
      if (::poll(watched, 2, 1000) < 0 && errno != EINTR) return;
      const std::lock_guard lock(mutex);
      if (!connection->readAvailable()) return;
      while (auto event = connection->nextEvent()) handle(std::move(event));
    }
  }

  // One target of the current owner, read whole; nullopt when it cannot be. Under the lock (released
  // while waiting for the owner's answer).
  std::optional<std::optional<std::string>> convert(std::unique_lock<std::mutex>& lock, xcb_atom_t target) {
    selectionNotifies.clear();
    xcb_convert_selection(connection->raw(), window, clipboard, target, transferProperty, XCB_CURRENT_TIME);
    connection->flush();
    const auto deadline = SteadyClock::now() + kServerDeadline;
    if (!notified.wait_until(lock, deadline, [&] { return !selectionNotifies.empty(); })) return std::nullopt;
    const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(selectionNotifies.front().get());
    if (notify->property == XCB_ATOM_NONE) return std::optional<std::string>();  // refused: nothing under it
    auto value = connection->reply<xcb_get_property_reply_t>(
        xcb_get_property(connection->raw(), 1, window, transferProperty, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         static_cast<std::uint32_t>(kMaximumBytes / 4 + 1)),
        clipboardDeadline());
    if (!value || (*value)->type == incr || (*value)->bytes_after != 0) return std::nullopt;
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(value->get()));
    return std::optional<std::string>(std::string(static_cast<const char*>(xcb_get_property_value(value->get())), length));
  }

  std::expected<std::vector<ServedEntry>, PasteFailure> snapshot(std::unique_lock<std::mutex>& lock) {
    if (owning) return served;
    auto owner = connection->reply<xcb_get_selection_owner_reply_t>(xcb_get_selection_owner(connection->raw(), clipboard),
                                                                     clipboardDeadline());
    if (!owner) return refuse(PasteReason::pasteboardSnapshotFailed);
    if ((*owner)->owner == XCB_NONE) return std::vector<ServedEntry>{};
    const auto offered = convert(lock, targets);
    if (!offered || !*offered) return refuse(PasteReason::pasteboardSnapshotFailed);
    const auto& atoms = **offered;
    const auto count = atoms.size() / sizeof(xcb_atom_t);
    std::vector<ServedEntry> entries;
    std::size_t bytes = 0;
    for (std::size_t index = 0; index < count; ++index) {
      xcb_atom_t atom = 0;
      std::memcpy(&atom, atoms.data() + index * sizeof atom, sizeof atom);
      if (std::ranges::find(skipped, atom) != skipped.end() || std::ranges::find(entries, atom, &ServedEntry::atom) != entries.end()) {
        continue;
      }
      if (entries.size() == kMaximumTypes) return refuse(PasteReason::pasteboardSnapshotFailed);
      const auto name = atomName(atom);
      const auto data = convert(lock, atom);
      if (!name || !data || !*data) return refuse(PasteReason::pasteboardSnapshotFailed);
      bytes += (*data)->size();
      if (bytes > kMaximumBytes) return refuse(PasteReason::pasteboardSnapshotFailed);
      entries.push_back({atom, {*name, std::move(**data)}});
    }
    return entries;
  }

  // Takes the selection to serve `entries`; false when the server did not make this window its owner.
  bool own(std::vector<ServedEntry> entries) {
    xcb_set_selection_owner(connection->raw(), window, clipboard, XCB_CURRENT_TIME);
    auto owner = connection->reply<xcb_get_selection_owner_reply_t>(xcb_get_selection_owner(connection->raw(), clipboard),
                                                                     clipboardDeadline());
    if (!owner || (*owner)->owner != window) return false;
    if (!owning) ++changeCount;
    owning = true;
    served = std::move(entries);
    return true;
  }

  void giveUp() {
    xcb_set_selection_owner(connection->raw(), XCB_NONE, clipboard, XCB_CURRENT_TIME);
    connection->flush();
    owning = false;
    served.clear();
    ++changeCount;
  }

  void endTransaction() {
    active.reset();
    supplied = false;
    onRead = nullptr;
    pasteAtom = XCB_ATOM_NONE;
  }
};

std::expected<std::unique_ptr<MacOSComputerX11Clipboard>, std::string> MacOSComputerX11Clipboard::open(const std::string& displayName) {
  auto connection = platform::XcbConnection::open(displayName);
  if (!connection) {
    return std::unexpected("cannot connect to the X display " + displayName + " for the clipboard (" +
                           connection.error().describe() + ")");
  }
  auto server = std::make_unique<Server>();
  server->connection = std::move(*connection);
  auto& x = *server->connection;
  xcb_prefetch_maximum_request_length(x.raw());
  server->window = xcb_generate_id(x.raw());
  xcb_create_window(x.raw(), XCB_COPY_FROM_PARENT, server->window, x.root(), -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const auto clipboard = server->intern("CLIPBOARD");
  const auto targets = server->intern("TARGETS");
  const auto timestamp = server->intern("TIMESTAMP");
  const auto incr = server->intern("INCR");
  const auto property = server->intern("CORVANE_TALVO_CLIPBOARD");
  std::vector<xcb_atom_t> skipped;
  for (const auto* name : {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE", "INSERT_PROPERTY", "INSERT_SELECTION"}) {
    const auto atom = server->intern(name);
    if (!atom) return std::unexpected("the X display " + displayName + " did not answer in time");
    skipped.push_back(*atom);
  }
  if (!clipboard || !targets || !timestamp || !incr || !property) {
    return std::unexpected("the X display " + displayName + " did not answer in time");
  }
  server->clipboard = *clipboard;
  server->targets = *targets;
  server->timestamp = *timestamp;
  server->incr = *incr;
  server->transferProperty = *property;
  server->skipped = std::move(skipped);
  // In bytes, less the request's own header; the prefetch above made this answer without a wait.
  server->maximumPropertyBytes = static_cast<std::size_t>(xcb_get_maximum_request_length(x.raw())) * 4 - 64;
  server->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (server->wake < 0) return std::unexpected("cannot make the clipboard's wake-up descriptor");
  x.flush();
  auto* raw = server.get();
  server->thread = std::jthread([raw](const std::stop_token& stop) { raw->serve(stop); });
  return std::unique_ptr<MacOSComputerX11Clipboard>(new MacOSComputerX11Clipboard(std::move(server)));
}

MacOSComputerX11Clipboard::MacOSComputerX11Clipboard(std::unique_ptr<Server> server) : server_(std::move(server)) {}
MacOSComputerX11Clipboard::~MacOSComputerX11Clipboard() = default;

std::expected<MacOSComputerKeyboardPasteboardTransaction, ComputerKeyboardRoutingFailure> MacOSComputerX11Clipboard::begin(
    const std::string& text, ComputerPasteFormat format, std::uint32_t targetWindow, std::function<void()> onRead,
    const std::stop_token& cancellation) {
  auto& server = *server_;
  std::unique_lock lock(server.mutex);
  PasteFailure cancelledBefore(PasteReason::cancelled);
  if (cancellation.stop_requested()) return std::unexpected(cancelledBefore);
  if (server.active) return refuse(PasteReason::pasteboardBusy);
  const auto before = server.changeCount;
  auto saved = server.snapshot(lock);
  if (!saved) return std::unexpected(saved.error());
  if (server.changeCount != before) return refuse(PasteReason::pasteboardChangedDuringInput);
  if (cancellation.stop_requested()) return std::unexpected(cancelledBefore);

  std::vector<ServedEntry> paste;
  const std::vector<std::string_view> types = format == ComputerPasteFormat::html
                                                  ? std::vector<std::string_view>{"text/html"}
                                                  : std::vector<std::string_view>{"UTF8_STRING", "text/plain;charset=utf-8"};
  for (const auto type : types) {
    const auto atom = server.intern(type);
    if (!atom) return refuse(PasteReason::pasteboardWriteFailed);
    paste.push_back({*atom, {std::string(type), text}});
  }
  MacOSComputerKeyboardPasteboardTransaction transaction;
  transaction.id = std::random_device{}() | (static_cast<std::uint64_t>(std::random_device{}()) << 32);
  server.active = transaction.id;
  server.pasteAtom = paste.front().atom;
  server.targetBase = targetWindow & ~server.connection->resourceMask();
  server.supplied = false;
  server.onRead = std::move(onRead);
  const auto ownedBefore = server.changeCount;
  if (!server.own(std::move(paste))) {
    server.endTransaction();
    if (server.changeCount != ownedBefore) {
      PasteFailure failure(PasteReason::deliveryAndCleanupFailed);
      failure.primary = IndirectValue<PasteFailure>(PasteFailure(PasteReason::pasteboardWriteFailed));
      failure.cleanup = IndirectValue<PasteFailure>(PasteFailure(PasteReason::pasteboardChangedDuringInput));
      return std::unexpected(failure);
    }
    if (!saved->empty() && !server.own(std::move(*saved))) return refuse(PasteReason::pasteboardRestoreFailed);
    return refuse(PasteReason::pasteboardWriteFailed);
  }
  for (auto& entry : *saved) transaction.items.push_back(entry.entry);
  transaction.writtenChangeCount = server.changeCount;
  return transaction;
}

std::expected<bool, ComputerKeyboardRoutingFailure> MacOSComputerX11Clipboard::waitForRead(
    const MacOSComputerKeyboardPasteboardTransaction& transaction, const std::function<bool()>& settled,
    const MacOSComputerActionPause& pause, const std::stop_token& cancellation) {
  auto& server = *server_;
  const auto deadline = SteadyClock::now() + kReadWait;
  for (;;) {
    bool supplied = false;
    {
      const std::lock_guard lock(server.mutex);
      if (server.active != transaction.id) return refuse(PasteReason::pasteboardBusy);
      if (server.changeCount != transaction.writtenChangeCount) return refuse(PasteReason::pasteboardChangedDuringInput);
      supplied = server.supplied;
    }
    PasteFailure cancelledAfter(PasteReason::cancelled);
    cancelledAfter.outcomeUnknown = true;
    if (cancellation.stop_requested()) return std::unexpected(cancelledAfter);
    std::chrono::milliseconds interval{10};
    if (settled) {
      if (settled()) return supplied;
      interval = std::chrono::milliseconds(25);
    } else if (supplied) {
      return true;
    }
    if (SteadyClock::now() >= deadline) return supplied;
    if (!pause.pause(interval, cancellation)) return std::unexpected(cancelledAfter);
  }
}

std::expected<void, ComputerKeyboardRoutingFailure> MacOSComputerX11Clipboard::restore(
    const MacOSComputerKeyboardPasteboardTransaction& transaction) {
  auto& server = *server_;
  const std::lock_guard lock(server.mutex);
  if (server.active != transaction.id) return refuse(PasteReason::pasteboardBusy);
  const bool untouched = server.changeCount == transaction.writtenChangeCount;
  server.endTransaction();
  if (!untouched) return refuse(PasteReason::pasteboardChangedDuringInput);
  if (transaction.items.empty()) {
    server.giveUp();
    return {};
  }
  std::vector<ServedEntry> entries;
  for (const auto& item : transaction.items) {
    const auto atom = server.intern(item.type);
    if (!atom) return refuse(PasteReason::pasteboardRestoreFailed);
    entries.push_back({*atom, item});
  }
  server.served = std::move(entries);
  return {};
}

}  // namespace wayfern
