// A companion switched to another thread of its application's history, as its header switches it: the
// page shows the picked thread, and the binding file then binds the window to it while the binding of
// the thread the companion left is retired, both in one write of the file.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "app/companion/hosts/companion_conversation_switch_controller.hpp"
#include "app/shell/application/testing/companion_desktop_world.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern::companion_end_to_end {
namespace {

using foundation::testing::kWaitLimit;
// Counts the times a file is put in place (renamed onto its name, or written and closed under it), as
// the kernel reports them for its folder.
class FileReplacementCounter {
 public:
  explicit FileReplacementCounter(const std::filesystem::path& file)
      : name_(file.filename().string()), descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (descriptor_ >= 0) inotify_add_watch(descriptor_, file.parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~FileReplacementCounter() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  FileReplacementCounter(const FileReplacementCounter&) = delete;
  FileReplacementCounter& operator=(const FileReplacementCounter&) = delete;

  bool watching() const { return descriptor_ >= 0; }
  // The replacements seen so far.
  int count() {
    alignas(inotify_event) std::array<char, 8192> buffer{};
    for (;;) {
      const auto length = ::read(descriptor_, buffer.data(), buffer.size());
      if (length <= 0) return count_;
      for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
        if (event->len > 0 && name_ == event->name) ++count_;
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  std::string name_;
  int descriptor_;
  int count_ = 0;
};

class CompanionThreadSwitchTest : public CompanionDesktopWorld {
 protected:
  // A companion on the editor's window whose first message made `thread`, bound to the window on disk.
  void openBound(const wayfern::testing::DebianEditor& editor, const std::string& message,
                 std::optional<OpenedCompanion>& opened, std::optional<ThreadID>& thread) {
    auto activated = activate(targetOf(editor));
    ASSERT_TRUE(activated) << activated.error();
    opened = std::move(*activated);
    ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return opened->documentReady(); })) << "the page never loaded";
    view_ = opened->shownPage()->webItem()->webView();
    type(message);
    EXPECT_EQ(agentAnswers(), "Hello from the stand-in runtime.");
    ASSERT_TRUE(
        wayfern::testing::runMainLoopUntil([&] { return opened->conversation->currentThreadID().has_value(); }, 30s));
    thread = opened->conversation->currentThreadID();
    ASSERT_TRUE(wayfern::testing::runMainLoopUntil([&] { return !bindingsOf(*thread).empty(); }, kWaitLimit))
        << "the first message bound no window";
  }

  std::vector<ThreadWindowBindingSnapshot> bindingsOf(const ThreadID& thread) {
    auto stored = onMainLoop(runtime().bindingStore()->bindingsForThread(thread));
    return stored ? *stored : std::vector<ThreadWindowBindingSnapshot>{};
  }

  static bool namesWindow(const ThreadWindowBindingSnapshot& binding, std::uint32_t window) {
    for (const auto& evidence : binding.evidence) {
      const auto* instance = evidence.ifCurrentWindowInstance();
      if (instance && instance->identity.windowID == window) return true;
    }
    return false;
  }
};

TEST_F(CompanionThreadSwitchTest, AHistoryThreadPickedShowsItsPageAndMovesTheWindowsBindingInOneWrite) {
  ASSERT_NO_FATAL_FAILURE(launchCompanions());
  // The thread picked later: made by the companion of another mousepad window, which the person closed.
  const auto other = startEditor();
  std::optional<OpenedCompanion> earlier;
  std::optional<ThreadID> pickedThread;
  ASSERT_NO_FATAL_FAILURE(openBound(*other, "Plan the trip", earlier, pickedThread));
  ASSERT_TRUE(close(*earlier));
  const ThreadID picked = *pickedThread;

  const auto editor = startEditor();
  std::optional<OpenedCompanion> shown;
  std::optional<ThreadID> leftThread;
  ASSERT_NO_FATAL_FAILURE(openBound(*editor, "Tidy the notes", shown, leftThread));
  const ThreadID left = *leftThread;
  OpenedCompanion& opened = *shown;
  ASSERT_TRUE(opened.switchController);
  const auto leftBindings = bindingsOf(left);
  ASSERT_EQ(leftBindings.size(), 1u);
  const auto bindingFile = runtime().bindingStore()->fileURL();
  FileReplacementCounter writes(bindingFile);
  ASSERT_TRUE(writes.watching());

  opened.switchController->switchToThread(picked);

  const CompanionConversationSwitchState::ready* ready = nullptr;
  ASSERT_TRUE(wayfern::testing::runMainLoopUntil(
      [&] {
        ready = std::get_if<CompanionConversationSwitchState::ready>(&opened.switchController->state().value);
        return ready != nullptr || std::holds_alternative<CompanionConversationSwitchState::failed>(
                                       opened.switchController->state().value);
      },
      30s))
      << "the switch never settled: state " << opened.switchController->state().value.index();
  ASSERT_NE(ready, nullptr) << "the switch failed";
  EXPECT_EQ(ready->threadID, picked);

  // The page shows the picked thread's conversation; the one it left was ended.
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return opened.documentReady(); }));
  EXPECT_EQ(opened.conversation->currentThreadID(), picked);
  EXPECT_NE(opened.shownPage(), opened.firstPage);
  EXPECT_TRUE(opened.firstPage->webItem()->lastDocumentEndReason().has_value());
  view_ = opened.shownPage()->webItem()->webView();
  EXPECT_EQ(agentAnswers(), "Hello from the stand-in runtime.");
  EXPECT_EQ(waitFor("document.querySelector('.entry-user').textContent.trim()",
                    [](const std::string& text) { return !text.empty(); }),
            "Plan the trip");

  // The window's binding moved: a supporting binding of the picked thread naming this window, the left
  // thread's binding retired, in one replacement of the file.
  EXPECT_EQ(writes.count(), 1);
  const auto retired = bindingsOf(left);
  ASSERT_EQ(retired.size(), 1u);
  EXPECT_EQ(retired[0].id, leftBindings[0].id);
  EXPECT_EQ(retired[0].lifecycle, ThreadWindowBindingLifecycle::retired);
  std::vector<ThreadWindowBindingSnapshot> here;
  for (const auto& binding : bindingsOf(picked)) {
    if (namesWindow(binding, editor->window())) here.push_back(binding);
  }
  ASSERT_EQ(here.size(), 1u);
  EXPECT_EQ(here[0].relation, ThreadWindowBindingRelation::supporting());
  EXPECT_EQ(here[0].lifecycle, ThreadWindowBindingLifecycle::active);
  EXPECT_EQ(here[0].creationSource, ThreadWindowBindingCreationSource::userConfirmed());
  const auto claim = onMainLoop(runtime().activationRegistry()->claimForActivation(opened.activationID));
  ASSERT_TRUE(claim && claim->binding());
  EXPECT_EQ(claim->binding()->threadID, picked);
  EXPECT_EQ(claim->binding()->bindingID.bindingID, here[0].id);

  const auto closed = close(opened);
  ASSERT_TRUE(closed) << closed.error().code();
}

}  // namespace
}  // namespace wayfern::companion_end_to_end
