// Pastes read from a real X clipboard on a display of the test's own, owned by another program (the
// desktop target), and written into a workspace folder.
#include "app/conversation/desktop_services/paste/macos_conversation_attachment_pasteboard.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using PastedCase = ConversationAttachmentPasteFailure::Case;

// The display `name` with GDK's settings applied. GDK reads them (GDK_DEBUG, where the sanitized suite turns
// GL off so that no leak of the GL driver's is reported) when GTK initialises, and a display opened before
// that ignores them. GTK initialises here without a display: the inherited DISPLAY, which the tests never
// use, is hidden meanwhile, so the initialisation stops after reading the settings.
GdkDisplay* openDisplayWithGdkSettings(const std::string& name) {
  const char* inherited = std::getenv("DISPLAY");
  const std::optional<std::string> saved = inherited ? std::optional<std::string>(inherited) : std::nullopt;
  ::unsetenv("DISPLAY");
  gtk_init_check();
  if (saved) ::setenv("DISPLAY", saved->c_str(), 1);
  return gdk_display_open(name.c_str());
}

// A small picture written as the given image type ("png", "tiff").
std::string writePicture(const std::filesystem::path& path, const char* type, int side) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, side, side);
  gdk_pixbuf_fill(pixbuf, 0x3366ccff);
  EXPECT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), type, nullptr, nullptr));
  g_object_unref(pixbuf);
  return foundation::testing::readTestFile(path);
}

class AttachmentPasteboardOnTheDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start({.windowManager = false, .accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto target = platform::testing::DesktopTargetProgram::start(*session_);
    ASSERT_TRUE(target) << target.error();
    target_ = std::move(*target);
    ::setenv("GDK_BACKEND", "x11", 1);
    display_ = openDisplayWithGdkSettings(session_->displayName());
    ASSERT_NE(display_, nullptr);
    pasteboard_.emplace(MacOSConversationAttachmentPasteboard::Dependencies{display_, &clock_, &blocking_});
    std::filesystem::create_directories(workspace());
  }
  void TearDown() override {
    pasteboard_.reset();
    if (display_ != nullptr) gdk_display_close(display_);
  }
  std::filesystem::path workspace() const { return directory_.path() / "workspace"; }

  template <typename T>
  T settle(std::future<T> result) {
    const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
    while (result.wait_for(0s) != std::future_status::ready && std::chrono::steady_clock::now() < limit) {
      io_.run_one_for(2ms);
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
    }
    if (result.wait_for(0s) != std::future_status::ready) throw std::runtime_error("the paste never answered");
    return result.get();
  }
  // The clipboard of the test's display learns of the new owner's forms from an X event.
  void copy(const std::string& type, const std::filesystem::path& file) {
    ASSERT_TRUE(target_->expectOk("clipboard-set-files " + type + " " + file.string()));
    GdkClipboard* clipboard = gdk_display_get_clipboard(display_);
    const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
    while (!gdk_content_formats_contain_mime_type(gdk_clipboard_get_formats(clipboard), type.c_str()) &&
           std::chrono::steady_clock::now() < limit) {
      const guint wake = g_timeout_add(20, +[](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
      g_main_context_iteration(nullptr, TRUE);
      g_source_remove(wake);
    }
    ASSERT_TRUE(gdk_content_formats_contain_mime_type(gdk_clipboard_get_formats(clipboard), type.c_str()));
  }
  ConversationAttachmentPasteOutcome readClipboard(std::vector<ConversationAttachmentPasteFile> declared = {}) {
    return settle(foundation::testing::futureOfAwaitable(
        io_.get_executor(), pasteboard_->readPaste(ConversationAttachmentPasteSource::clipboard, std::move(declared))));
  }
  ConversationAttachmentPasteResult materialized(const ConversationAttachmentPasteOutcome& outcome) {
    const auto* pending = std::get_if<ConversationAttachmentPasteOutcome::Materialize>(&outcome.value);
    if (pending == nullptr) throw std::runtime_error("the paste is not pending");
    return settle(foundation::testing::futureOfAwaitable(
        io_.get_executor(), pending->materialization->materialize(workspace(), clock_.continuousNow() + 10s)));
  }
  static std::vector<ConversationAttachmentSelection> selections(const ConversationAttachmentPasteResult& result) {
    return std::get<ConversationAttachmentPasteResult::Selected>(result.value).selections;
  }

  foundation::testing::TemporaryDirectory directory_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target_;
  GdkDisplay* display_ = nullptr;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning_{io_.get_executor()};
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_{1};
  std::optional<MacOSConversationAttachmentPasteboard> pasteboard_;
};

TEST_F(AttachmentPasteboardOnTheDesktopTest, ACopiedImageBecomesAnAttachmentInTheWorkspaceUnderAFreeName) {
  const auto png = writePicture(directory_.path() / "copied.png", "png", 64);
  foundation::testing::writeTestFile(workspace() / "clipboard-image.png", "an earlier paste");
  copy("image/png", (directory_.path() / "copied.png"));
  const auto result = materialized(readClipboard());
  const auto pasted = selections(result);
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_EQ(pasted[0].name, "clipboard-image (2).png");
  EXPECT_EQ(pasted[0].kind, ConversationAttachmentPickerKind::images);
  EXPECT_EQ(foundation::testing::readTestFile(pasted[0].path), png);
  EXPECT_EQ(foundation::testing::readTestFile(workspace() / "clipboard-image.png"), "an earlier paste");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(workspace()), {}), 2);
}

TEST_F(AttachmentPasteboardOnTheDesktopTest, AnImageOfAnotherTypeIsPastedAsPNG) {
  writePicture(directory_.path() / "copied.tiff", "tiff", 16);
  copy("image/tiff", (directory_.path() / "copied.tiff"));
  const auto pasted = selections(materialized(readClipboard()));
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_EQ(pasted[0].name, "clipboard-image.png");
  EXPECT_EQ(foundation::testing::readTestFile(pasted[0].path).substr(1, 3), "PNG");
}

TEST_F(AttachmentPasteboardOnTheDesktopTest, CopiedFilesAreAttachedWhereTheyAreAndTooManyAreRefused) {
  std::string list;
  for (int index = 0; index < 33; ++index) {
    const auto file = directory_.path() / ("file-" + std::to_string(index) + ".txt");
    foundation::testing::writeTestFile(file, "file");
    list += "file://" + file.string() + "\r\n";
    if (index == 1) {
      foundation::testing::writeTestFile(directory_.path() / "two.uri", list);
    }
  }
  foundation::testing::writeTestFile(directory_.path() / "many.uri", list);

  copy("text/uri-list", (directory_.path() / "two.uri"));
  const auto outcome = readClipboard({{"ignored.pdf", "application/pdf", 3}});
  const auto* selected = std::get_if<ConversationAttachmentPasteOutcome::Selected>(&outcome.value);
  ASSERT_NE(selected, nullptr);
  ASSERT_EQ(selected->selections.size(), 2u);
  EXPECT_EQ(selected->selections[1].path, (directory_.path() / "file-1.txt").string());
  EXPECT_EQ(selected->selections[1].kind, ConversationAttachmentPickerKind::filesAndFolders);

  copy("text/uri-list", (directory_.path() / "many.uri"));
  const auto many = readClipboard();
  const auto* failed = std::get_if<ConversationAttachmentPasteOutcome::Failed>(&many.value);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->failure.kind, PastedCase::tooManyFiles);
  EXPECT_TRUE(std::filesystem::is_empty(workspace()));
}

TEST_F(AttachmentPasteboardOnTheDesktopTest, TextIsNotAnAttachmentUnlessThePageDeclaredAFile) {
  foundation::testing::writeTestFile(directory_.path() / "words.txt", "just words");
  copy("text/plain;charset=utf-8", (directory_.path() / "words.txt"));
  EXPECT_TRUE(std::holds_alternative<ConversationAttachmentPasteOutcome::NotHandled>(readClipboard().value));
  const auto declared = readClipboard({{"photo", "image/png", 10}});
  const auto* failed = std::get_if<ConversationAttachmentPasteOutcome::Failed>(&declared.value);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->failure.kind, PastedCase::fileRepresentationUnavailable);
}

TEST_F(AttachmentPasteboardOnTheDesktopTest, ADeclaredFileIsWrittenUnderItsSafeName) {
  foundation::testing::writeTestFile(directory_.path() / "report.pdf", "%PDF-1.4 report");
  copy("application/pdf", (directory_.path() / "report.pdf"));
  const auto pasted = selections(materialized(readClipboard({{"../../etc/report.pdf", "application/pdf", 15}})));
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_EQ(pasted[0].path, (std::filesystem::canonical(workspace()) / "report.pdf").string());
  EXPECT_EQ(foundation::testing::readTestFile(pasted[0].path), "%PDF-1.4 report");
}

}  // namespace
}  // namespace wayfern
