// The status item against a watcher of our own on a private session bus (a dbus-daemon of its own).
#include "platform/status_notifier/status_notifier_item.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/status_notifier/testing/status_menu_test_host.hpp"
#include "platform/status_notifier/testing/status_notifier_test_bus.hpp"

namespace platform {
namespace {

using testing::PrivateSessionBus;
using testing::StatusMenuTestHost;
using testing::StatusNotifierTestHost;
using testing::TestWatcher;

class StatusNotifierItemTest : public ::testing::Test {
 protected:
  ~StatusNotifierItemTest() override { g_object_unref(application_); }

  StatusNotifierItem::Configuration configuration() {
    return {.id = "corvane-talvo",
            .title = "Corvane Talvo",
            .iconName = "WayfernMenuBarIcon",
            .iconThemePath = "/icons",
            .menu = {{"Open Home", [this] { chosen_.push_back("home"); }},
                     {"", {}},
                     {"Quit", [this] { chosen_.push_back("quit"); }}},
            .activate = [this] { chosen_.push_back("activate"); }};
  }

  PrivateSessionBus bus_;
  GDBusConnection* application_ = bus_.connect();
  StatusNotifierTestHost host_{bus_};
  std::vector<std::string> chosen_;
};

TEST_F(StatusNotifierItemTest, RegistersWithTheWatcherAndServesItsPropertiesMenuAndClicks) {
  TestWatcher watcher(bus_);
  StatusNotifierItem item(configuration());
  ASSERT_TRUE(item.install(application_));
  ASSERT_EQ(watcher.registered().size(), 1u);
  const std::string name = watcher.registered()[0];
  EXPECT_TRUE(name.starts_with("org.kde.StatusNotifierItem-")) << name;

  EXPECT_EQ(host_.property(name, "org.kde.StatusNotifierItem", "Id"), "corvane-talvo");
  EXPECT_EQ(host_.property(name, "org.kde.StatusNotifierItem", "Title"), "Corvane Talvo");
  EXPECT_EQ(host_.property(name, "org.kde.StatusNotifierItem", "Status"), "Active");
  EXPECT_EQ(host_.property(name, "org.kde.StatusNotifierItem", "IconName"), "WayfernMenuBarIcon");
  EXPECT_EQ(host_.property(name, "org.kde.StatusNotifierItem", "Menu"), "'/MenuBar'");

  EXPECT_EQ(host_.menuLayout(name),
               "(1, (0, {'children-display': <'submenu'>}, "
               "[<(1, {'label': <'Open Home'>, 'enabled': <true>, 'visible': <true>}, @av [])>, "
               "<(2, {'type': <'separator'>}, @av [])>, "
               "<(3, {'label': <'Quit'>, 'enabled': <true>, 'visible': <true>}, @av [])>]))");

  // A click on an entry runs its action; a separator and an unknown entry run nothing.
  for (int id : {3, 2, 9}) {
    host_.click(name, id);
  }
  host_.callItem(name, "Activate", g_variant_new("(ii)", 0, 0));
  EXPECT_EQ(chosen_, (std::vector<std::string>{"quit", "activate"}));

  item.remove();
  EXPECT_FALSE(host_.hasOwner(name)) << "the item kept its bus name";
}

// Hosts ask in either form before they show the menu; some (a panel's status plugin) only in the group form.
TEST_F(StatusNotifierItemTest, TheMenuIsReplacedBeforeItOpensWithDisabledEntriesAndSubmenusInEitherForm) {
  struct Form {
    const char* method;
    const char* parameters;
    const char* answer;  // the ids to fetch again, and the ids that are no entries
  };
  for (const Form& form : {Form{"AboutToShow", "(0,)", "(true,)"},
                           Form{"AboutToShowGroup", "([0, 4, 99],)", "([0], [99])"}}) {
    SCOPED_TRACE(form.method);
    chosen_.clear();
    TestWatcher watcher(bus_);
    auto settings = configuration();
    StatusNotifierItem* item = nullptr;
    int opened = 0;
    settings.aboutToShow = [this, &item, &opened] {
      ++opened;
      item->setMenu({{"Recent", {}, true, {{"First", [this] { chosen_.push_back("first"); }}, {"Loading", [this] { chosen_.push_back("loading"); }, false}}},
                     {"Quit", [this] { chosen_.push_back("quit"); }}});
    };
    StatusNotifierItem built(settings);
    item = &built;
    ASSERT_TRUE(built.install(application_));
    const std::string name = watcher.registered().at(0);
    GVariant* answer = host_.call(name, "/MenuBar", "com.canonical.dbusmenu", form.method,
                                  g_variant_new_parsed(form.parameters));
    gchar* printed = g_variant_print(answer, FALSE);
    EXPECT_STREQ(printed, form.answer);
    g_free(printed);
    g_variant_unref(answer);
    EXPECT_EQ(opened, 1);

    // Quit keeps its id; the new entries have ids no entry had.
    EXPECT_EQ(host_.menuLayout(name),
                 "(2, (0, {'children-display': <'submenu'>}, "
                 "[<(4, {'label': <'Recent'>, 'enabled': <true>, 'visible': <true>, 'children-display': <'submenu'>}, "
                 "[<(5, {'label': <'First'>, 'enabled': <true>, 'visible': <true>}, @av [])>, "
                 "<(6, {'label': <'Loading'>, 'enabled': <false>, 'visible': <true>}, @av [])>])>, "
                 "<(3, {'label': <'Quit'>, 'enabled': <true>, 'visible': <true>}, @av [])>]))");

    // A submenu's entry runs its action; a disabled one runs nothing.
    for (int id : {5, 6, 3}) {
      host_.click(name, id);
    }
    EXPECT_EQ(chosen_, (std::vector<std::string>{"first", "quit"}));
  }
}

TEST_F(StatusNotifierItemTest, TheHostsClicksOpeningAndClosingOfTheMenuReachTheOwner) {
  TestWatcher watcher(bus_);
  auto settings = configuration();
  settings.aboutToShow = [this] { chosen_.push_back("aboutToShow"); };
  settings.contextMenu = [this] { chosen_.push_back("contextMenu"); };
  settings.menuClosed = [this] { chosen_.push_back("menuClosed"); };
  StatusNotifierItem item(settings);
  ASSERT_TRUE(item.install(application_));
  const std::string name = watcher.registered().at(0);

  host_.callItem(name, "ContextMenu", g_variant_new("(ii)", 10, 20));
  host_.callMenu(name, "AboutToShow", g_variant_new("(i)", 0));
  host_.click(name, 1);
  host_.callMenu(name, "Event", g_variant_new("(isvu)", 0, "closed", g_variant_new_int32(0), 0u));
  // A middle click and a scroll do nothing; the whole group of events is taken as one.
  host_.callItem(name, "SecondaryActivate", g_variant_new("(ii)", 10, 20));
  host_.callItem(name, "Scroll", g_variant_new("(is)", 1, "vertical"));
  host_.callMenu(name, "EventGroup",
                 g_variant_new_parsed("([(3, 'clicked', <0>, uint32 0), (0, 'closed', <0>, uint32 0)],)"));
  EXPECT_EQ(chosen_, (std::vector<std::string>{"contextMenu", "aboutToShow", "home", "menuClosed", "quit",
                                               "menuClosed"}));
}

TEST_F(StatusNotifierItemTest, TheMenuLaysOutRightToLeftWhenAsked) {
  TestWatcher watcher(bus_);
  StatusNotifierItem item(configuration());
  ASSERT_TRUE(item.install(application_));
  const std::string name = watcher.registered().at(0);
  EXPECT_EQ(host_.property(name, "com.canonical.dbusmenu", "TextDirection"), "ltr");
  item.setRightToLeft(true);
  EXPECT_EQ(host_.property(name, "com.canonical.dbusmenu", "TextDirection"), "rtl");
  item.setRightToLeft(false);
  EXPECT_EQ(host_.property(name, "com.canonical.dbusmenu", "TextDirection"), "ltr");
}

// What a host is told as the menu is replaced: nothing for the same menu, the items kept with their ids
// and what changed of them, and nothing of the items gone.
TEST_F(StatusNotifierItemTest, ReplacingTheMenuKeepsTheIdsOfTheEntriesStillShownAndSaysWhatChanged) {
  TestWatcher watcher(bus_);
  const auto menu = [this](std::vector<StatusNotifierMenuEntry> recent, bool quitEnabled, const char* round) {
    for (auto& entry : recent) entry.action = [this, round, key = entry.key] { chosen_.push_back(key + round); };
    return std::vector<StatusNotifierMenuEntry>{{"Recent", {}, true, std::move(recent)},
                                                {"", {}},
                                                {"Quit", [this] { chosen_.push_back("quit"); }, quitEnabled}};
  };
  StatusNotifierItem item(
      {.id = "corvane-talvo",
       .title = "Corvane Talvo",
       .iconName = "WayfernMenuBarIcon",
       .iconThemePath = "",
       .menu = menu({{"Untitled", {}, true, {}, "a"}, {"Untitled", {}, true, {}, "b"}}, true, " first"),
       .activate = {}});
  ASSERT_TRUE(item.install(application_));
  const std::string name = watcher.registered().at(0);
  const auto layout = [&](int parent, int depth, const char* names) {
    return host_.menuAnswer(name, "GetLayout", g_variant_new("(ii@as)", parent, depth, g_variant_new_parsed(names)));
  };
  EXPECT_EQ(layout(0, -1, "@as ['label']"),
            "(1, (0, {}, [<(1, {'label': <'Recent'>}, [<(2, {'label': <'Untitled'>}, @av [])>, "
            "<(3, {'label': <'Untitled'>}, @av [])>])>, <(4, @a{sv} {}, @av [])>, <(5, {'label': <'Quit'>}, @av [])>]))");

  // The same menu again: its new actions, and nothing to fetch.
  item.setMenu(menu({{"Untitled", {}, true, {}, "a"}, {"Untitled", {}, true, {}, "b"}}, true, " second"));
  EXPECT_EQ(host_.takeMenuSignals(name), std::vector<std::string>{});
  host_.click(name, 2);
  EXPECT_EQ(chosen_, std::vector<std::string>{"a second"});

  // A new first conversation and a renamed one: the others keep their ids, the renamed one's host hears of it.
  item.setMenu(menu({{"Untitled", {}, true, {}, "c"}, {"Untitled", {}, true, {}, "a"}, {"Trip", {}, true, {}, "b"}}, true,
                    " third"));
  EXPECT_EQ(host_.takeMenuSignals(name),
            (std::vector<std::string>{
                "ItemsPropertiesUpdated ([(3, {'label': <'Trip'>, 'enabled': <true>, 'visible': <true>})], [])",
                "LayoutUpdated (2, 0)"}));
  // The submenu alone, to the depth asked.
  EXPECT_EQ(layout(1, 1, "@as ['label']"),
            "(2, (1, {'label': <'Recent'>}, [<(6, {'label': <'Untitled'>}, @av [])>, "
            "<(2, {'label': <'Untitled'>}, @av [])>, <(3, {'label': <'Trip'>}, @av [])>]))");
  EXPECT_EQ(layout(1, 0, "@as []"),
            "(2, (1, {'label': <'Recent'>, 'enabled': <true>, 'visible': <true>, 'children-display': <'submenu'>}, []))");

  // A conversation gone and Quit disabled: the gone one's id names nothing, and is never given again.
  item.setMenu(menu({{"Untitled", {}, true, {}, "c"}, {"Trip", {}, true, {}, "b"}}, false, " fourth"));
  item.setMenu(menu({{"Untitled", {}, true, {}, "c"}, {"Trip", {}, true, {}, "b"}, {"Untitled", {}, true, {}, "a"}}, false,
                    " fifth"));
  EXPECT_EQ(host_.takeMenuSignals(name),
            (std::vector<std::string>{
                "ItemsPropertiesUpdated ([(5, {'label': <'Quit'>, 'enabled': <false>, 'visible': <true>})], [])",
                "LayoutUpdated (3, 0)", "LayoutUpdated (4, 0)"}));
  EXPECT_EQ(host_.menuAnswer(name, "GetGroupProperties", g_variant_new_parsed("([2, 3, 7], @as ['label'])")),
            "([(3, {'label': <'Trip'>}), (7, {'label': <'Untitled'>})],)");
  EXPECT_THROW(layout(2, -1, "@as []"), std::runtime_error);
  chosen_.clear();
  for (int id : {2, 6, 7, 5}) host_.click(name, id);
  EXPECT_EQ(chosen_, (std::vector<std::string>{"c fifth", "a fifth"}));
}

// An entry's icon, and what a screen reader says for it, reach the host and change with the entry; an
// entry that loses them is said to have lost them.
TEST_F(StatusNotifierItemTest, AnEntrysIconAndScreenReaderTextReachTheHostAndChangeWithIt) {
  TestWatcher watcher(bus_);
  const auto plugins = [](std::string icon, std::string description) {
    return std::vector<StatusNotifierMenuEntry>{
        {.label = "Plugins", .action = {}, .iconName = std::move(icon), .accessibleDescription = std::move(description)}};
  };
  StatusNotifierItem item({.id = "corvane-talvo",
                           .title = "Corvane Talvo",
                           .iconName = "WayfernMenuBarIcon",
                           .iconThemePath = "",
                           .menu = plugins("package-x-generic-symbolic", ""),
                           .activate = {}});
  ASSERT_TRUE(item.install(application_));
  const std::string name = watcher.registered().at(0);
  const auto layout = [&] {
    return host_.menuAnswer(name, "GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_parsed("@as ['label', 'icon-name', 'accessible-desc']")));
  };
  EXPECT_EQ(layout(), "(1, (0, {}, [<(1, {'label': <'Plugins'>, 'icon-name': <'package-x-generic-symbolic'>}, @av [])>]))");

  item.setMenu(plugins("dialog-warning-symbolic", "Plugins, needs attention"));
  EXPECT_EQ(host_.takeMenuSignals(name),
            (std::vector<std::string>{"ItemsPropertiesUpdated ([(1, {'label': <'Plugins'>, 'enabled': <true>, "
                                      "'visible': <true>, 'icon-name': <'dialog-warning-symbolic'>, "
                                      "'accessible-desc': <'Plugins, needs attention'>})], [])",
                                      "LayoutUpdated (2, 0)"}));
  EXPECT_EQ(layout(), "(2, (0, {}, [<(1, {'label': <'Plugins'>, 'icon-name': <'dialog-warning-symbolic'>, "
                      "'accessible-desc': <'Plugins, needs attention'>}, @av [])>]))");

  item.setMenu(plugins("", ""));
  EXPECT_EQ(host_.takeMenuSignals(name),
            (std::vector<std::string>{"ItemsPropertiesUpdated ([(1, {'label': <'Plugins'>, 'enabled': <true>, "
                                      "'visible': <true>})], [(1, ['icon-name', 'accessible-desc'])])",
                                      "LayoutUpdated (3, 0)"}));
}

// The application's menu as the test changes it: recent conversations in a submenu, an account section.
class ChangingMenu {
 public:
  explicit ChangingMenu(std::vector<std::string>& chosen) : chosen_(chosen) {}

  std::vector<StatusNotifierMenuEntry> entries() const {
    std::vector<StatusNotifierMenuEntry> recent;
    // A conversation is known by its first title, which its action records.
    for (const auto& [key, title] : conversations_) {
      recent.push_back({title, [this, key] { chosen_.push_back(key); }, true, {}, key});
    }
    if (recent.empty()) recent.push_back({"No Conversations Yet", {}, false});
    std::vector<StatusNotifierMenuEntry> menu{{"New Task", [] {}}, {"Open Home", [] {}}, {"Recent", {}, true, recent},
                                              {"", {}},          {"Plugins", [] {}},   {"Skills", [] {}},
                                              {"MCP", [] {}},    {"", {}}};
    switch (accountState_ % 3) {
      case 0: menu.push_back({"Sign In", [] {}}); break;
      case 1:
        menu.push_back({"Signing In\u2026", {}, false});
        menu.push_back({"Cancel Sign-In", [] {}});
        break;
      case 2: menu.push_back({"Pat Example", [] {}}); break;
    }
    menu.push_back({"", {}});
    menu.push_back({"Settings", [] {}});
    menu.push_back({"Quit", [] {}});
    return menu;
  }

  // One change of what the menu shows: a conversation added, renamed or removed, or the account's state.
  void change() {
    switch (changes_++ % 4) {
      case 0:
        add();
        if (conversations_.size() > 5) conversations_.pop_back();
        break;
      case 1:
        if (conversations_.empty()) add();
        else conversations_[changes_ % conversations_.size()].second += " (renamed)";
        break;
      case 2:
        if (conversations_.empty()) add();
        else conversations_.erase(conversations_.begin() + (changes_ % conversations_.size()));
        break;
      case 3: ++accountState_; break;
    }
  }
  int changes() const { return changes_; }

 private:
  void add() {
    ++made_;
    const std::string title = "Conversation " + std::to_string(made_);
    conversations_.insert(conversations_.begin(), {title, title});
  }

  std::vector<std::string>& chosen_;
  std::vector<std::pair<std::string, std::string>> conversations_{{"Conversation 0", "Conversation 0"}};  // key, title
  int made_ = 0;
  int changes_ = 0;
  int accountState_ = 0;
};

// Runs the default main context, where the item answers, until `condition` holds or 60 s passed.
bool serveUntil(const std::function<bool()>& condition) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

// `chosen` in order among the conversations `clicked` (by the titles shown, renamed or not): every action
// that ran is one a click asked for.
bool isSubsequence(const std::vector<std::string>& chosen, const std::vector<std::string>& clicked) {
  auto next = clicked.begin();
  for (const auto& title : chosen) {
    next = std::find_if(next, clicked.end(),
                        [&](const std::string& shown) { return shown == title || shown.starts_with(title + " ("); });
    if (next == clicked.end()) return false;
    ++next;
  }
  return true;
}

// A panel opening the menu over and over while the owner rebuilds it between and during the openings.
TEST_F(StatusNotifierItemTest, AHostOpeningTheMenuWhileItChangesIsGivenItemsInStepWithTheLayoutAndItsRevision) {
  TestWatcher watcher(bus_);
  ChangingMenu changing(chosen_);
  StatusNotifierItem item({.id = "corvane-talvo",
                           .title = "Corvane Talvo",
                           .iconName = "WayfernMenuBarIcon",
                           .iconThemePath = "",
                           .menu = changing.entries(),
                           .activate = {}});
  ASSERT_TRUE(item.install(application_));
  StatusMenuTestHost host(bus_, watcher.registered().at(0),
                          [](std::string_view label) { return label.starts_with("Conversation"); });
  ASSERT_TRUE(serveUntil([&] { return host.openings() >= 1; }));
  // A change every other millisecond, until the host has opened the menu often enough.
  auto nextChange = std::chrono::steady_clock::now();
  const bool opened = serveUntil([&] {
    if (std::chrono::steady_clock::now() >= nextChange) {
      changing.change();
      item.setMenu(changing.entries());
      nextChange = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    }
    return host.openings() >= 400;
  });
  const int openedBeforeQuiet = host.openings();
  ASSERT_TRUE(serveUntil([&] { return host.openings() >= openedBeforeQuiet + 2; }));
  const auto report = host.finish([&](const auto& condition) { return serveUntil(condition); });
  EXPECT_TRUE(opened) << "the host opened the menu " << report.openings << " times";
  EXPECT_EQ(report.faults, std::vector<std::string>{}) << report.faultCount << " faults";
  EXPECT_EQ(report.layoutUpdates, static_cast<std::size_t>(changing.changes()));
  EXPECT_GT(report.revisions.size(), 50u) << "the menu hardly changed while the host read it";
  EXPECT_FALSE(chosen_.empty());
  EXPECT_TRUE(isSubsequence(chosen_, report.clicked)) << ::testing::PrintToString(chosen_);
}

TEST_F(StatusNotifierItemTest, WithoutAWatcherInstallFailsAndLeavesNothingOnTheBus) {
  StatusNotifierItem item(configuration());
  const auto installed = item.install(application_, 1'000);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().kind, StatusNotifierItemFailure::Kind::watcherUnavailable);
  EXPECT_FALSE(item.isInstalled());
  EXPECT_FALSE(host_.hasOwner("org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1"));
  EXPECT_FALSE(host_.hasOwner("org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-2"));
}

}  // namespace
}  // namespace platform
