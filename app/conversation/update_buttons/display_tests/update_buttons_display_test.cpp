// The update buttons in a real window under a virtual display, over the real update model: which phases
// show them, a press with the real pointer (xdotool) that installs once and then spins disabled, the
// tooltip's timing under the pointer and on keyboard focus, and the instructions alert.
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/conversation/update_buttons/wayfern_update_button.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/gtk/testing/widget_picture.hpp"
#include "platform/main_loop/testing/main_loop_wait.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using platform::testing::runMainLoopUntil;

// The updater's side of the model: events are sent by the test, install requests counted. The model and
// its driver share the process, as they do in the application.
class ScriptedUpdates final : public WayfernApplicationUpdating {
 public:
  void setEventHandler(EventHandler handler) override { handler_ = std::move(handler); }
  void start() override {}
  std::expected<void, WayfernUpdateFailure> installUpdate() override {
    ++installs;
    return {};
  }
  void send(WayfernUpdateEvent event) { handler_(event); }
  int installs = 0;

 private:
  EventHandler handler_;
};

void settle(std::chrono::milliseconds time = 100ms) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
}

bool pointerDid(const std::vector<std::string>& arguments) {
  auto pointer = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/xdotool"), arguments,
                                               {"DISPLAY=" + std::string(g_getenv("DISPLAY"))});
  if (!pointer) return false;
  std::optional<platform::ChildTermination> ended;
  runMainLoopUntil([&] {
    if (auto done = pointer->waitForExit(0ms); done && *done) ended = **done;
    return ended.has_value();
  }, 10s);
  return ended && ended->status == 0;
}

class UpdateButtonsDisplayTest : public ::testing::Test {
 protected:
  UpdateButtonsDisplayTest() {
    gtk_init();
    model = WayfernUpdateModel::create(updates, [](const WayfernUpdateFailure&, std::string_view) {});
    model->start();
    window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), "update buttons");
    gtk_window_set_default_size(GTK_WINDOW(window), 420, 160);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_margin_start(row, 20);
    gtk_widget_set_margin_top(row, 20);
    gtk_widget_set_valign(row, GTK_ALIGN_START);
    gtk_widget_set_halign(row, GTK_ALIGN_START);
    // Something else that can take the focus, so the button's focus can go and come.
    other = gtk_button_new_with_label("Other");
    home = WayfernHomeUpdateButton::make(model, WayfernLanguage::english, WayfernLanguagePreference::followSystem);
    companion = WayfernCompanionUpdateButton::make(model, WayfernLanguage::english, WayfernLanguagePreference::english);
    for (GtkWidget* child : {other, home, companion}) gtk_box_append(GTK_BOX(row), child);
    gtk_window_set_child(GTK_WINDOW(window), row);
    gtk_window_present(GTK_WINDOW(window));
    runMainLoopUntil([&] { return gtk_widget_get_mapped(other); }, kWaitLimit);
    gtk_widget_grab_focus(other);
    settle();
  }
  ~UpdateButtonsDisplayTest() override {
    gtk_window_destroy(GTK_WINDOW(window));
    settle();
  }

  WayfernUpdateButton& view(GtkWidget* widget) { return *WayfernUpdateButton::of(widget); }

  // The pointer to the middle of `widget`.
  bool pointAt(GtkWidget* widget) {
    graphene_point_t middle;
    const graphene_point_t origin = GRAPHENE_POINT_INIT(static_cast<float>(gtk_widget_get_width(widget)) / 2,
                                                        static_cast<float>(gtk_widget_get_height(widget)) / 2);
    if (!gtk_widget_compute_point(widget, window, &origin, &middle)) return false;
    const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
    return pointerDid({"mousemove", "--window", std::to_string(xid), std::to_string(static_cast<int>(middle.x)),
                       std::to_string(static_cast<int>(middle.y))});
  }

  std::shared_ptr<ScriptedUpdates> updates = std::make_shared<ScriptedUpdates>();
  std::shared_ptr<WayfernUpdateModel> model;
  GtkWidget* window = nullptr;
  GtkWidget* other = nullptr;
  GtkWidget* home = nullptr;
  GtkWidget* companion = nullptr;
};

const WayfernAvailableUpdate kUpdate{"2.4", "240"};

TEST_F(UpdateButtonsDisplayTest, OnlyAPhaseWithANextStepShowsTheButtons) {
  const WayfernUpdateFailure failure{WayfernUpdateFailure::checkFailed{2, "The update feed signature could not be verified."}};
  struct Row {
    WayfernUpdateEvent event;
    bool shown;
  };
  for (const Row& row : std::vector<Row>{{{WayfernUpdateEvent::checking{}}, false},
                                         {{WayfernUpdateEvent::available{kUpdate}}, true},
                                         {{WayfernUpdateEvent::upToDate{}}, false},
                                         {{WayfernUpdateEvent::retryableFailure{kUpdate, failure}}, true},
                                         {{WayfernUpdateEvent::failed{failure}}, false},
                                         {{WayfernUpdateEvent::requiresApplicationsFolder{std::nullopt}}, true}}) {
    SCOPED_TRACE(row.event.value.index());
    updates->send(row.event);
    settle(30ms);
    // With CT_SCREENSHOT_DIR set, each shown face is saved to look at.
    if (row.shown)
      platform::testing::saveWidgetPicture(window, "update-buttons-" + std::to_string(row.event.value.index()) + ".png");
    EXPECT_EQ(gtk_widget_get_mapped(home), row.shown);
    EXPECT_EQ(gtk_widget_get_mapped(companion), row.shown);
  }
  // Full size with its title; compact with the icon alone, about the height of the full one less 4.
  ASSERT_NE(view(home).surface().title(), nullptr);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view(home).surface().title())), "Can’t Update Here");
  EXPECT_EQ(view(companion).surface().title(), nullptr);
  EXPECT_EQ(gtk_widget_get_height(home), 30);
  EXPECT_EQ(gtk_widget_get_height(companion), 26);
}

TEST_F(UpdateButtonsDisplayTest, APressInstallsOnceAndTheButtonSpinsDisabledUntilTheNextPhase) {
  updates->send({WayfernUpdateEvent::available{kUpdate}});
  settle();
  EXPECT_FALSE(gtk_widget_get_visible(view(home).surface().spinner()));
  ASSERT_TRUE(pointAt(home));
  ASSERT_TRUE(pointerDid({"click", "1"}));
  runMainLoopUntil([&] { return updates->installs > 0; }, kWaitLimit);
  EXPECT_EQ(updates->installs, 1);
  EXPECT_TRUE(std::holds_alternative<WayfernUpdatePhase::installing>(model->phase().value));
  settle();
  EXPECT_FALSE(gtk_widget_get_sensitive(home));
  EXPECT_FALSE(gtk_widget_get_sensitive(companion));
  EXPECT_TRUE(gtk_widget_get_visible(view(home).surface().spinner()));
  EXPECT_FALSE(gtk_widget_get_visible(view(home).surface().icon()));
  ASSERT_TRUE(pointerDid({"click", "1"}));
  settle(200ms);
  EXPECT_EQ(updates->installs, 1) << "a disabled button does nothing";
}

TEST_F(UpdateButtonsDisplayTest, TheTooltipWaitsForTheHoveringPointerButNotForTheKeyboard) {
  updates->send({WayfernUpdateEvent::available{kUpdate}});
  settle();
  // Passing over the button on the way elsewhere shows nothing.
  ASSERT_TRUE(pointAt(home));
  settle(120ms);
  ASSERT_TRUE(pointAt(other));
  settle(400ms);
  EXPECT_FALSE(view(home).showsTooltip());

  ASSERT_TRUE(pointAt(home));
  settle(150ms);
  EXPECT_FALSE(view(home).showsTooltip()) << "shown before 0.3 s";
  runMainLoopUntil([&] { return view(home).showsTooltip(); }, kWaitLimit);
  ASSERT_TRUE(view(home).showsTooltip());
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view(home).tooltipLabel())), "Update to version 2.4");
  ASSERT_TRUE(pointAt(other));
  settle();
  EXPECT_FALSE(view(home).showsTooltip());

  // The compact button has no title, but its tooltip says what it does, at once on focus.
  gtk_widget_grab_focus(companion);
  settle(30ms);
  ASSERT_TRUE(view(companion).showsTooltip());
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view(companion).tooltipLabel())), "Update to version 2.4");
  updates->send({WayfernUpdateEvent::retryableFailure{kUpdate, {WayfernUpdateFailure::noAvailableUpdate{}}}});
  settle(30ms);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view(companion).tooltipLabel())), "Try the update again");
}

TEST_F(UpdateButtonsDisplayTest, TheInstructionsAlertTellsWhatToDoWhereTheApplicationCannotUpdate) {
  updates->send({WayfernUpdateEvent::requiresApplicationsFolder{"Update it with the package manager."}});
  settle();
  for (GtkWidget* button : {home, companion}) {
    g_signal_emit_by_name(button, "clicked");
    settle();
    GtkWidget* alert = view(button).instructionsAlert();
    ASSERT_NE(alert, nullptr);
    gchar* message = nullptr;
    g_object_get(alert, "secondary-text", &message, nullptr);
    // The home button follows the system's language and takes the updater's words; the companion's is
    // set to English and says the interface's own.
    if (button == home) {
      EXPECT_STREQ(message, "Update it with the package manager.");
    } else {
      EXPECT_NE(std::string(message).find("cannot update itself"), std::string::npos) << message;
    }
    g_free(message);
    gtk_dialog_response(GTK_DIALOG(alert), GTK_RESPONSE_OK);
    settle();
    EXPECT_EQ(view(button).instructionsAlert(), nullptr);
  }
  EXPECT_EQ(updates->installs, 0);
}

}  // namespace
}  // namespace wayfern
