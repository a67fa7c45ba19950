// The status item against a watcher of our own on a private session bus (a dbus-daemon of its own).
#include "platform/status_notifier/status_notifier_item.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/status_notifier/testing/status_notifier_test_bus.hpp"

namespace platform {
namespace {

using testing::PrivateSessionBus;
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

    EXPECT_EQ(host_.menuLayout(name),
                 "(2, (0, {'children-display': <'submenu'>}, "
                 "[<(1, {'label': <'Recent'>, 'enabled': <true>, 'visible': <true>, 'children-display': <'submenu'>}, "
                 "[<(2, {'label': <'First'>, 'enabled': <true>, 'visible': <true>}, @av [])>, "
                 "<(3, {'label': <'Loading'>, 'enabled': <false>, 'visible': <true>}, @av [])>])>, "
                 "<(4, {'label': <'Quit'>, 'enabled': <true>, 'visible': <true>}, @av [])>]))");

    // A submenu's entry runs its action; a disabled one runs nothing.
    for (int id : {2, 3, 4}) {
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
