#pragma once
// The application's item in the desktop's status area, with its menu, over the session bus: the item
// object, its menu object, a bus name of its own and the registration with the desktop's watcher of
// such items. Without a watcher there is no status area to show it in, and installing fails.
//
// Main context only: the bus calls arrive on the thread-default main context of the installing thread.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;

namespace platform {

struct StatusNotifierMenuEntry {
  std::string label;                 // empty for a separator
  std::function<void()> action;      // runs when the entry is chosen
  bool enabled = true;
  std::vector<StatusNotifierMenuEntry> children = {};  // a submenu's entries
  // What tells the entry from its siblings from one menu to the next (a conversation's id, when titles
  // repeat or change); empty: its label.
  std::string key = {};
  std::string iconName = {};  // an icon of the icon theme shown before the label; empty: none
  // What a screen reader says for the entry in place of its label (what its icon shows, say); empty:
  // the label.
  std::string accessibleDescription = {};
};

struct StatusNotifierItemFailure {
  enum class Kind {
    exportFailed,         // the item or menu object could not be put on the bus
    nameUnavailable,      // the item's own bus name could not be owned
    watcherUnavailable,   // no watcher answered: the desktop shows no status items
  };
  Kind kind;
  std::string reason;
  std::string describe() const;
};

class StatusNotifierItem {
 public:
  static constexpr std::string_view kItemPath = "/StatusNotifierItem";
  static constexpr std::string_view kMenuPath = "/MenuBar";

  struct Configuration {
    std::string id;            // stable identifier of the application
    std::string title;         // also the tool tip and accessible name
    std::string iconName;      // icon of the icon theme, or of iconThemePath
    std::string iconThemePath; // may be empty
    std::vector<StatusNotifierMenuEntry> menu;
    std::function<void()> activate;  // a primary click on the item; none: the click shows the menu
    // The menu is about to open: the owner may replace it (setMenu) before it is shown.
    std::function<void()> aboutToShow = {};
    // A secondary click: the host asks for the menu, which it shows itself.
    std::function<void()> contextMenu = {};
    // The host closed the menu.
    std::function<void()> menuClosed = {};
  };

  explicit StatusNotifierItem(Configuration configuration);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Puts the item on `connection` and registers it; nothing when already installed. A failure
  // leaves nothing behind on the bus. Waits at most `timeoutMilliseconds` for each bus answer.
  std::expected<void, StatusNotifierItemFailure> install(GDBusConnection* connection, int timeoutMilliseconds = 2'000);
  // Replaces the menu. Hosts are told what changed, and nothing when it shows what it showed; an entry
  // still shown keeps its item id.
  void setMenu(std::vector<StatusNotifierMenuEntry> menu);
  // Replaces the icon and tells the watcher's hosts.
  void setIconName(std::string iconName);
  // Lays the menu out right to left, or left to right (the default).
  void setRightToLeft(bool rightToLeft);
  // Takes the item and its name off the bus; nothing when not installed.
  void remove();
  bool isInstalled() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace platform
