// The picker's real chooser on a display of the test's own: a person types a path and confirms, or
// presses Escape, through X input (xdotool); the pick's task cancelled while the chooser is up closes it.
#include "app/conversation/desktop_services/picker/macos_conversation_attachment_picker.hpp"

#include <fstream>
#include <optional>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>
#include <gdk/x11/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "app/conversation/desktop_services/picker/gtk_conversation_picker_anchor.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using Result = ConversationAttachmentPickerResult;
using Kind = ConversationAttachmentPickerKind;
constexpr gint64 kWaitMicroseconds = std::chrono::microseconds(kWaitLimit).count();

boost::asio::awaitable<void> pickInto(std::shared_ptr<MacOSConversationAttachmentPicker> picker, Kind kind,
                                      std::shared_ptr<ConversationAttachmentPickerPresentationAnchor> anchor,
                                      std::optional<Result>& result) {
  result = co_await picker->pick(kind, std::move(anchor));
}

class GtkAttachmentPickerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()); }

  GtkAttachmentPickerTest() {
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window_, "Conversation");
    gtk_window_set_default_size(window_, 700, 500);
    gtk_window_present(window_);
    anchor_ = std::make_shared<GtkConversationPickerAnchor>(window_);
    iterateUntil([this] { return gtk_widget_get_mapped(GTK_WIDGET(window_)); });
  }
  ~GtkAttachmentPickerTest() override {
    gtk_window_destroy(window_);
    iterateUntil([] { return false; }, 200'000);
  }

  // Runs the main context and the picker's executor until `done` or the deadline.
  bool iterateUntil(const std::function<bool()>& done, gint64 microseconds = kWaitMicroseconds) {
    const gint64 deadline = g_get_monotonic_time() + microseconds;
    while (!done()) {
      if (g_get_monotonic_time() > deadline) return false;
      g_main_context_iteration(nullptr, FALSE);
      io_.restart();
      io_.poll();
      g_usleep(2'000);
    }
    return true;
  }
  void startPick(Kind kind) {
    foundation::spawnTask(io_.get_executor(), pickInto(picker_, kind, anchor_, result_), "pick under test", stop_.slot());
    io_.poll();
  }
  // The chooser's X window, once it is mapped.
  std::optional<unsigned long> chooserWindow() const {
    GListModel* toplevels = gtk_window_get_toplevels();
    std::optional<unsigned long> found;
    for (guint index = 0; index < g_list_model_get_n_items(toplevels) && !found; ++index) {
      auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, index));
      const char* title = gtk_window_get_title(window);
      if (title && std::string(title) == MacOSConversationAttachmentPicker::kTitle &&
          gtk_widget_get_mapped(GTK_WIDGET(window))) {
        found = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
      }
      g_object_unref(window);
    }
    return found;
  }
  static void xdotool(std::vector<std::string> arguments) {
    std::vector<char*> argv{const_cast<char*>("/usr/bin/xdotool")};
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int status = 0;
    GError* error = nullptr;
    ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr, &status,
                             &error))
        << (error ? error->message : "");
    EXPECT_EQ(status, 0);
  }
  std::string awaitChooser() {
    std::optional<unsigned long> chooser;
    EXPECT_TRUE(iterateUntil([&] { return (chooser = chooserWindow()).has_value(); }));
    iterateUntil([] { return false; }, 500'000);  // let it settle and take the focus
    return chooser ? std::to_string(*chooser) : "";
  }

  // Outlives the context: a pick still waiting when a test ends is destroyed with the context, and its
  // cancellation hook is taken off this signal then.
  boost::asio::cancellation_signal stop_;
  boost::asio::io_context io_;
  GtkWindow* window_ = nullptr;
  std::shared_ptr<GtkConversationPickerAnchor> anchor_;
  std::shared_ptr<MacOSConversationAttachmentPicker> picker_ = std::make_shared<MacOSConversationAttachmentPicker>();
  std::optional<Result> result_;
  foundation::testing::TemporaryDirectory directory_;
};

TEST_F(GtkAttachmentPickerTest, ATypedPathConfirmedBecomesTheSelectionOfItsContentKind) {
  const auto photo = directory_.path() / "photo.png";
  {
    // A PNG signature is enough for the content type.
    std::ofstream(photo, std::ios::binary) << "\x89PNG\r\n\x1a\n";
  }
  startPick(Kind::filesAndFolders);
  const auto chooser = awaitChooser();
  ASSERT_FALSE(chooser.empty());
  xdotool({"windowfocus", "--sync", chooser});
  xdotool({"type", "--delay", "30", photo.string()});
  iterateUntil([] { return false; }, 500'000);
  xdotool({"key", "Return"});
  ASSERT_TRUE(iterateUntil([this] { return result_.has_value(); }));
  const auto* selected = std::get_if<Result::Selected>(&result_->value);
  ASSERT_NE(selected, nullptr);
  ASSERT_EQ(selected->selections.size(), 1u);
  EXPECT_EQ(selected->selections[0].path, std::filesystem::canonical(photo).string());
  EXPECT_EQ(selected->selections[0].name, "photo.png");
  EXPECT_EQ(selected->selections[0].kind, Kind::images);
  EXPECT_FALSE(selected->selections[0].isDirectory);
}

TEST_F(GtkAttachmentPickerTest, EscapeIsACancelledPick) {
  startPick(Kind::images);
  const auto chooser = awaitChooser();
  ASSERT_FALSE(chooser.empty());
  xdotool({"windowfocus", "--sync", chooser});
  xdotool({"key", "Escape"});
  ASSERT_TRUE(iterateUntil([this] { return result_.has_value(); }));
  EXPECT_EQ(*result_, Result{Result::Cancelled{}});
}

TEST_F(GtkAttachmentPickerTest, CancellingThePickClosesTheChooser) {
  startPick(Kind::browserUploadSingleFile);
  ASSERT_FALSE(awaitChooser().empty());
  stop_.emit(boost::asio::cancellation_type::terminal);
  ASSERT_TRUE(iterateUntil([this] { return result_.has_value(); }));
  EXPECT_EQ(*result_, Result{Result::Cancelled{}});
  EXPECT_TRUE(iterateUntil([this] { return !chooserWindow().has_value(); }));
}

TEST_F(GtkAttachmentPickerTest, AHiddenWindowIsNoAnchor) {
  gtk_widget_set_visible(GTK_WIDGET(window_), false);
  startPick(Kind::audio);
  ASSERT_TRUE(iterateUntil([this] { return result_.has_value(); }));
  EXPECT_EQ(*result_, Result{Result::Failed{ConversationAttachmentPickerFailure::presentationAnchorUnavailable}});
}

}  // namespace
}  // namespace wayfern
