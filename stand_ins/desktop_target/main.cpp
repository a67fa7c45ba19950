// stand-in-desktop-target: a GTK 4 program whose windows the desktop tests read and drive. It reads one
// command per line on standard input and answers each with one line on standard output:
//
//   open NAME TITLE...        a full window      -> "ok opened NAME XID" once it is mapped
//   open-small NAME TITLE...  a small plain one  -> "ok opened NAME XID"
//   open-text NAME TITLE...   a long text view   -> "ok opened NAME XID"
//   open-many PREFIX COUNT    COUNT small ones   -> "ok opened-many COUNT" once all are mapped
//   dialog PARENT NAME        a modal dialog     -> "ok opened NAME XID"
//   open-paged NAME COUNT TITLE...  a window with a paged list of COUNT rows -> "ok opened NAME XID"
//   open-scrolled NAME COUNT TITLE...  a list of COUNT rows that scrolls ("Row 0001" ...) -> "ok opened NAME XID"
//   open-controls NAME TITLE...     an entry, a slider and a long list         -> "ok opened NAME XID"
//   open-lines NAME LINE|LINE...    lines of large black text on white         -> "ok opened NAME XID"
//   bounds NAME CONTROL      where entry, slider or list lies on the screen    -> "ok X Y WIDTH HEIGHT"
//   state NAME               what the pointer did to them -> "ok selection=TEXT|slider=VALUE|scroll=VALUE"
//   scroll-position NAME     how far a scrolled list is scrolled, once its window has laid itself out
//                            -> "ok value=VALUE|page=PAGE|upper=UPPER"
//   wheel-clicks NAME        the wheel clicks it took since last asked -> "ok clicks=N TIME:LAYOUTS..."
//   full-state NAME          what was done to a full window -> "ok pressed=COUNT|chosen=ITEM|name=TEXT"
//   pointer-presses NAME     the pointer presses it took since last asked -> "ok presses=N BUTTON:X,Y..."
//   move NAME X Y | resize NAME WIDTH HEIGHT     (the client window, through the window manager)
//   raise NAME | minimize NAME | unminimize NAME | fullscreen NAME | close NAME | title NAME TITLE...
//   hide NAME                                    (withdrawn, as a closing window is before it is destroyed)
//   remove-button NAME LABEL...                  (takes the first button with that label out of the window)
//   clipboard-set TEXT... | clipboard-text       (see clipboard_commands.hpp)
//   quit
//
// Anything else, or a window it does not know, answers "error ...". It prints "ready PID" when it reads
// its first command, and ends at the end of its input. With --claim-pid=N every window claims process N
// in _NET_WM_PID, as any client may; the desktop layer must not believe it.
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "stand_ins/desktop_target/clipboard_commands.hpp"
#include "stand_ins/desktop_target/command_line.hpp"
#include "stand_ins/desktop_target/controls_window.hpp"
#include "stand_ins/desktop_target/paged_list_window.hpp"
#include "stand_ins/desktop_target/pointer_presses.hpp"
#include "stand_ins/desktop_target/scrolled_list_window.hpp"
#include "stand_ins/desktop_target/target_window.hpp"
#include "stand_ins/desktop_target/text_lines_window.hpp"

namespace stand_in {
namespace {

struct Target {
  GMainLoop* loop = nullptr;
  std::map<std::string, GtkWindow*> windows;
  std::optional<long> claimedProcessID;
  // Set when started from a desktop entry: a main window with this title opens at once and no commands
  // are read, since a launched application's standard input is not ours.
  std::optional<std::string> startupWindowTitle;
};

void reply(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

Display* xDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

void forgetOnDestroy(Target& target, const std::string& name, GtkWindow* window) {
  struct Forget {
    Target* target;
    std::string name;
  };
  g_signal_connect_data(
      window, "destroy",
      G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
        auto* forget = static_cast<Forget*>(data);
        const auto found = forget->target->windows.find(forget->name);
        if (found != forget->target->windows.end() && GTK_WIDGET(found->second) == widget) {
          forget->target->windows.erase(found);
        }
      }),
      new Forget{&target, name}, [](gpointer data, GClosure*) { delete static_cast<Forget*>(data); }, GConnectFlags{});
}

// Keeps a window just opened under `name`.
void keepNamed(Target& target, const std::string& name, GtkWindow* window) {
  if (target.claimedProcessID) {
    // The id exists once the window is realized, which presenting it has done.
    claimProcessID(window, *target.claimedProcessID);
  }
  target.windows[name] = window;
  keepPointerPresses(window);
  forgetOnDestroy(target, name, window);
}

// Opens a window under `name`; `mapped` runs with its id once it is mapped.
void openNamed(Target& target, TargetWindowKind kind, const std::string& name, const std::string& title,
               GtkWindow* parent, std::function<void(std::uint32_t)> mapped) {
  keepNamed(target, name, openTargetWindow(kind, title, parent, std::move(mapped)));
}

GtkWindow* windowNamed(Target& target, const TargetCommand& command) {
  if (command.words.empty()) return nullptr;
  const auto found = target.windows.find(command.words[0]);
  return found == target.windows.end() ? nullptr : found->second;
}

void handle(Target& target, const TargetCommand& command) {
  const auto& verb = command.verb;
  const auto& words = command.words;
  if (handleClipboardCommand(command, reply)) return;
  if (verb == "quit") {
    reply("ok");
    g_main_loop_quit(target.loop);
    return;
  }
  if ((verb == "open" || verb == "open-small" || verb == "open-text") && words.size() >= 2) {
    const std::string name = words[0];
    const auto kind = verb == "open"         ? TargetWindowKind::full
                      : verb == "open-small" ? TargetWindowKind::small
                                             : TargetWindowKind::text;
    openNamed(target, kind, name, command.rest(1),
              nullptr, [name](std::uint32_t xid) { reply("ok opened " + name + " " + std::to_string(xid)); });
    return;
  }
  if (verb == "open-many" && words.size() == 2 && integerWord(words[1]).value_or(0) > 0) {
    const int count = *integerWord(words[1]);
    auto remaining = std::make_shared<int>(count);
    for (int index = 1; index <= count; ++index) {
      const std::string name = words[0] + "-" + std::to_string(index);
      openNamed(target, TargetWindowKind::small, name, name, nullptr, [remaining, count](std::uint32_t) {
        if (--*remaining == 0) reply("ok opened-many " + std::to_string(count));
      });
    }
    return;
  }
  if (verb == "open-paged" && words.size() >= 3 && integerWord(words[1]).value_or(0) > 0) {
    const std::string name = words[0];
    keepNamed(target, name, openPagedListWindow(*integerWord(words[1]), command.rest(2), [name](std::uint32_t xid) {
                reply("ok opened " + name + " " + std::to_string(xid));
              }));
    return;
  }
  if (verb == "open-scrolled" && words.size() >= 3 && integerWord(words[1]).value_or(0) > 0) {
    const std::string name = words[0];
    keepNamed(target, name, openScrolledListWindow(*integerWord(words[1]), command.rest(2), [name](std::uint32_t xid) {
                reply("ok opened " + name + " " + std::to_string(xid));
              }));
    return;
  }
  if (verb == "open-lines" && words.size() >= 2) {
    const std::string name = words[0];
    keepNamed(target, name, openTextLinesWindow(name, command.rest(1), [name](std::uint32_t xid) {
                reply("ok opened " + name + " " + std::to_string(xid));
              }));
    return;
  }
  if (verb == "open-controls" && words.size() >= 2) {
    const std::string name = words[0];
    keepNamed(target, name, openControlsWindow(command.rest(1), [name](std::uint32_t xid) {
                reply("ok opened " + name + " " + std::to_string(xid));
              }));
    return;
  }
  if ((verb == "bounds" && words.size() == 2) || (verb == "state" && words.size() == 1)) {
    GtkWindow* window = windowNamed(target, command);
    const auto answer = window == nullptr ? std::nullopt
                        : verb == "bounds" ? controlBounds(window, words[1])
                                           : controlsState(window);
    if (!answer) return reply("error no controls for: " + verb + " " + command.rest(0));
    return reply("ok " + *answer);
  }
  if (verb == "pointer-presses" && words.size() == 1) {
    GtkWindow* window = windowNamed(target, command);
    return reply(window != nullptr ? "ok " + takePointerPresses(window) : "error no window: " + command.rest(0));
  }
  if ((verb == "scroll-position" || verb == "wheel-clicks") && words.size() == 1) {
    GtkWindow* window = windowNamed(target, command);
    const auto answer = window == nullptr              ? std::nullopt
                        : verb == "scroll-position" ? scrolledListPosition(window)
                                                    : takeWheelClicks(window);
    if (!answer) return reply("error no scrolled list for: " + verb + " " + command.rest(0));
    if (verb == "wheel-clicks") return reply("ok " + *answer);
    return afterTheNextFrame(window, [window] { reply("ok " + scrolledListPosition(window).value_or("")); });
  }
  if (verb == "full-state" && words.size() == 1) {
    GtkWindow* window = windowNamed(target, command);
    const auto answer = window == nullptr ? std::nullopt : fullWindowState(window);
    if (!answer) return reply("error no full window for: " + verb + " " + command.rest(0));
    return reply("ok " + *answer);
  }
  if (verb == "dialog" && words.size() == 2) {
    GtkWindow* parent = windowNamed(target, command);
    if (parent == nullptr) return reply("error no window " + words[0]);
    const std::string name = words[1];
    openNamed(target, TargetWindowKind::dialog, name, "Confirm", parent,
              [name](std::uint32_t xid) { reply("ok opened " + name + " " + std::to_string(xid)); });
    return;
  }

  static const std::set<std::string> kWindowVerbs{"move", "resize", "raise", "minimize", "unminimize",
                                                   "fullscreen", "close", "hide", "title", "remove-button"};
  if (!kWindowVerbs.contains(verb)) return reply("error unknown command: " + verb + " " + command.rest(0));
  GtkWindow* window = windowNamed(target, command);
  if (window == nullptr) return reply("error no window for: " + verb + " " + command.rest(0));
  const auto xid = xidOfWindow(window);
  if ((verb == "move" || verb == "resize") && words.size() == 3 && integerWord(words[1]) && integerWord(words[2])) {
    const int first = *integerWord(words[1]);
    const int second = *integerWord(words[2]);
    if (verb == "move") {
      XMoveWindow(xDisplay(), xid, first, second);
    } else {
      XResizeWindow(xDisplay(), xid, static_cast<unsigned>(first), static_cast<unsigned>(second));
    }
    XSync(xDisplay(), False);
  } else if (verb == "raise" && words.size() == 1) {
    gtk_window_present(window);
  } else if (verb == "minimize" && words.size() == 1) {
    gtk_window_minimize(window);
  } else if (verb == "unminimize" && words.size() == 1) {
    gtk_window_unminimize(window);
  } else if (verb == "fullscreen" && words.size() == 1) {
    gtk_window_fullscreen(window);
  } else if (verb == "close" && words.size() == 1) {
    gtk_window_destroy(window);
  } else if (verb == "hide" && words.size() == 1) {
    gtk_widget_set_visible(GTK_WIDGET(window), false);
  } else if (verb == "remove-button" && words.size() >= 2) {
    if (!removeButton(window, command.rest(1))) return reply("error no button " + command.rest(1));
  } else if (verb == "title" && words.size() >= 2) {
    gtk_window_set_title(window, command.rest(1).c_str());
  } else {
    return reply("error unknown command: " + verb + " " + command.rest(0));
  }
  gdk_display_flush(gdk_display_get_default());
  reply("ok");
}

gboolean onInput(GIOChannel* channel, GIOCondition, gpointer data) {
  auto& target = *static_cast<Target*>(data);
  gchar* line = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
    g_main_loop_quit(target.loop);
    return G_SOURCE_REMOVE;
  }
  if (line != nullptr) {
    std::string text(line, length);
    g_free(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (const auto command = parseTargetCommand(text)) handle(target, *command);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace
}  // namespace stand_in

int main(int argc, char** argv) {
  stand_in::Target target;
  for (int index = 1; index < argc; ++index) {
    constexpr const char* kClaim = "--claim-pid=";
    constexpr const char* kStartupWindow = "--open-at-start=";
    if (std::strncmp(argv[index], kStartupWindow, std::strlen(kStartupWindow)) == 0) {
      target.startupWindowTitle = std::string(argv[index] + std::strlen(kStartupWindow));
    } else if (std::strncmp(argv[index], kClaim, std::strlen(kClaim)) == 0) {
      target.claimedProcessID = std::strtol(argv[index] + std::strlen(kClaim), nullptr, 10);
    } else {
      std::fprintf(stderr, "stand-in-desktop-target: unknown argument %s\n", argv[index]);
      return 2;
    }
  }
  gtk_init();
  if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    std::fprintf(stderr, "stand-in-desktop-target: needs an X11 display (GDK_BACKEND=x11 and DISPLAY)\n");
    return 1;
  }
  target.loop = g_main_loop_new(nullptr, FALSE);
  if (target.startupWindowTitle) {
    stand_in::openNamed(target, stand_in::TargetWindowKind::full, "main", *target.startupWindowTitle, nullptr,
                        [](std::uint32_t) {});
    g_main_loop_run(target.loop);
    g_main_loop_unref(target.loop);
    return 0;
  }
  GIOChannel* input = g_io_channel_unix_new(STDIN_FILENO);
  g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), stand_in::onInput, &target);
  stand_in::reply("ready " + std::to_string(getpid()));
  g_main_loop_run(target.loop);
  g_io_channel_unref(input);
  g_main_loop_unref(target.loop);
  return 0;
}
