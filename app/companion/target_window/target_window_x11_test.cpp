// End to end on a display of the test's own: the operator and the reader on the desktop target
// program's windows and on a Debian editor's, through the AT-SPI client and the window manager.
#include <gtest/gtest.h>

#include <signal.h>


#include <cmath>
#include <limits>

#include "app/computer_use/real_applications/testing/document_editor.hpp"
#include "app/companion/target_window/macos_companion_target_activator.hpp"
#include "app/companion/target_window/macos_companion_target_main_window_reader.hpp"
#include "app/companion/target_window/macos_companion_target_window_zurirevi.hpp"
#include "app/companion/target_window/testing/target_window_desktop.hpp"
#include "foundation/testing/io_context_wait.hpp"

namespace wayfern {
namespace target_window_x11_test {

using namespace target_window_testing;
using Intent = CompanionTargetWindowGeometryIntent;
using Failure = CompanionTargetWindowGeometryOperationFailure;

class TargetWindowX11Test : public TargetWindowDesktopTest {
 protected:
  std::unique_ptr<MacOSCompanionTargetWindowZurirevi> zurirevi(const TargetWindowAttachment& attachment) {
    auto made = MacOSCompanionTargetWindowZurirevi::make(topologyLoader(), 1.0, attachment.gate, access());
    EXPECT_TRUE(made);
    return made ? std::move(*made) : nullptr;
  }
  // The window's frame once the window manager has placed it and its element can be found.
  std::optional<AppKitGlobalRect> settledFrame(WindowIdentity identity) {
    std::optional<AppKitGlobalRect> frame;
    TargetWindowAttachment attachment(identity);
    auto operatorOfWindow = zurirevi(attachment);
    runUntil(
        [&] {
          frame = serverFrame(identity.windowID);
          if (!frame) return false;
          // Nothing to write: succeeds once the element is there and its frame is the server's.
          return run(operatorOfWindow->performGeometryOperation(
                         attachment.operation(Intent::moveWindowGroup, *frame, *frame)))
              .has_value();
        },
        20s);
    return frame;
  }
  // A width reservation of a quarter of the width, and what the window server then has.
  void expectWidthReservationShrinks(WindowIdentity identity) {
    const auto before = settledFrame(identity);
    ASSERT_TRUE(before);
    TargetWindowAttachment attachment(identity);
    GeometryRect requested = before->rawValue;
    requested.width = std::round(requested.width * 0.75);
    const auto operation = attachment.operation(Intent::reserveWidth, *before, {requested});
    const auto acknowledged = run(zurirevi(attachment)->performGeometryOperation(operation));
    ASSERT_TRUE(acknowledged) << "failure case " << acknowledged.error().value.index();
    EXPECT_TRUE(acknowledged->validate(operation));
    EXPECT_NEAR(acknowledged->appliedFrame.rawValue.width, requested.width, 1.0);
    EXPECT_NEAR(acknowledged->appliedFrame.rawValue.x, requested.x, 1.0);
    EXPECT_NEAR(acknowledged->appliedFrame.rawValue.y, requested.y, 1.0);
    const auto after = serverFrame(identity.windowID);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, acknowledged->appliedFrame) << "the acknowledged frame is the one the server has";
  }
};

TEST_F(TargetWindowX11Test, AWidthReservationShrinksTheTargetProgramsWindowAndIsAcknowledgedWithTheFrameReadBack) {
  const auto identity = openTargetWindow("main");
  expectWidthReservationShrinks(identity);

  // Below the window's minimum width the toolkit keeps its minimum: the read-back tells.
  const auto before = serverFrame(identity.windowID);
  ASSERT_TRUE(before);
  TargetWindowAttachment attachment(identity);
  GeometryRect requested = before->rawValue;
  requested.width = 40;
  const auto refused = run(zurirevi(attachment)->performGeometryOperation(
      attachment.operation(Intent::reserveWidth, *before, {requested})));
  ASSERT_FALSE(refused);
  const auto* mismatch = std::get_if<Failure::postconditionMismatch>(&refused.error().value);
  ASSERT_NE(mismatch, nullptr) << "failure case " << refused.error().value.index();
  EXPECT_EQ(mismatch->requested, AppKitGlobalRect{requested});
  EXPECT_GT(mismatch->actual.rawValue.width, 40);
  EXPECT_EQ(serverFrame(identity.windowID), mismatch->actual);
}

TEST_F(TargetWindowX11Test, AWidthReservationShrinksADebianEditorsWindow) {
  auto editor = testing::startDocumentEditor(*session_);
  ASSERT_TRUE(editor) << editor.error();
  const auto processID = static_cast<std::int32_t>(editor->processID());
  WindowIdentity identity{0, processID};
  ASSERT_TRUE(runUntil(
      [&] {
        const auto list = desktop_->copyWindowListDescriptions(true);
        const auto* records = list ? list->arrayValue() : nullptr;
        for (const auto& record : records ? *records : platform::RecordValue::Array{}) {
          const auto owner = platform::exactIntegerWithin(record.find(platform::window_record_key::ownerPID), 1,
                                                          std::numeric_limits<std::int32_t>::max());
          const auto* name = record.find(platform::window_record_key::name);
          const auto* text = name ? name->textValue() : nullptr;
          if (owner != processID || text == nullptr || text->find("notes") == std::string::npos) continue;
          identity.windowID = static_cast<std::uint32_t>(
              platform::exactIntegerWithin(record.find(platform::window_record_key::windowNumber), 1,
                                           std::numeric_limits<std::uint32_t>::max())
                  .value_or(0));
        }
        return identity.windowID != 0;
      },
      30s))
      << "mousepad showed no window";
  expectWidthReservationShrinks(identity);
}

TEST_F(TargetWindowX11Test, ATargetMovedSinceTheSnapshotOrACompoundChangeWritesNothing) {
  const auto identity = openTargetWindow("main");
  const auto snapshotFrame = settledFrame(identity);
  ASSERT_TRUE(snapshotFrame);
  TargetWindowAttachment attachment(identity);
  const auto operatorOfWindow = zurirevi(attachment);

  // A move and a resize at once: refused before anything is written.
  GeometryRect compound = snapshotFrame->rawValue;
  compound.x += 40;
  compound.width -= 100;
  EXPECT_EQ(run(operatorOfWindow->performGeometryOperation(
                attachment.operation(Intent::moveWindowGroup, *snapshotFrame, {compound}))),
            std::unexpected(Failure::compoundFrameMutationUnsupported{*snapshotFrame, {compound}}));
  runUntil([] { return false; }, 300ms);
  EXPECT_EQ(serverFrame(identity.windowID), snapshotFrame);

  // The person moves the window meanwhile: the reservation computed from the old frame is refused.
  ASSERT_TRUE(target_->expectOk("move main 7 9"));
  std::optional<AppKitGlobalRect> moved;
  ASSERT_TRUE(runUntil([&] {
    moved = serverFrame(identity.windowID);
    return moved && *moved != *snapshotFrame;
  }));
  GeometryRect reserved = snapshotFrame->rawValue;
  reserved.width -= 320;
  const auto outcome = run(operatorOfWindow->performGeometryOperation(
      attachment.operation(Intent::reserveWidth, *snapshotFrame, {reserved})));
  EXPECT_EQ(outcome, std::unexpected(Failure::frameChanged{*snapshotFrame, *moved}));
  EXPECT_EQ(serverFrame(identity.windowID), moved);
}

TEST_F(TargetWindowX11Test, AStoppedTargetFailsTheReaderTheOperatorAndTheActivatorWithinTheirDeadlinesWhileTheMainContextTurns) {
  const auto identity = openTargetWindow("main");
  const auto frame = settledFrame(identity);
  ASSERT_TRUE(frame);
  ASSERT_EQ(desktop_->activateWindow(identity.windowID), 0);
  ASSERT_TRUE(runUntil([&] { return desktop_->frontmostApplicationProcessID() == identity.processID; }));

  ASSERT_EQ(::kill(identity.processID, SIGSTOP), 0);
  foundation::testing::IoContextTurnCounter turns(io_);
  const auto started = std::chrono::steady_clock::now();
  TargetWindowAttachment attachment(identity);
  GeometryRect reserved = frame->rawValue;
  reserved.width -= 320;
  const auto operated = run(zurirevi(attachment)->performGeometryOperation(
      attachment.operation(Intent::reserveWidth, *frame, {reserved})));
  MacOSCompanionTargetMainWindowReader reader(access());
  const auto read = run(reader.readMainWindow(identity));
  MacOSCompanionTargetActivator activator(attachment.gate, access());
  const auto activated = run(activator.activateTarget(attachment.activation()));
  const auto took = std::chrono::steady_clock::now() - started;
  turns.stop();
  ::kill(identity.processID, SIGCONT);

  ASSERT_FALSE(operated);
  const auto* accessibility = std::get_if<Failure::accessibility>(&operated.error().value);
  ASSERT_NE(accessibility, nullptr) << "failure case " << operated.error().value.index();
  const auto* attribute = std::get_if<AccessibilityObservationFailure::attributeRead>(&accessibility->failure.value);
  ASSERT_NE(attribute, nullptr) << "accessibility failure case " << accessibility->failure.value.index();
  EXPECT_EQ(attribute->code, AccessibilityFailureCode::Case::cannotComplete);
  EXPECT_EQ(read, std::unexpected(CompanionTargetMainWindowReadingFailure::mainWindowReadFailed{
                      identity.processID, AccessibilityFailureCode::Case::cannotComplete}));
  ASSERT_FALSE(activated);
  EXPECT_TRUE(std::holds_alternative<CompanionTargetActivationFailure::accessibility>(activated.error().value))
      << "failure case " << activated.error().value.index();
  // Three calls, each bounded by the messaging time-out.
  EXPECT_LT(took, 3 * platform::kDefaultAccessibilityMessagingTimeout + 1500ms);
  const auto expectedTurns = std::chrono::duration_cast<std::chrono::milliseconds>(took).count() / 10;
  EXPECT_GE(turns.turns(), static_cast<std::size_t>(expectedTurns / 2)) << "the main context waited for the target";
  EXPECT_EQ(serverFrame(identity.windowID), frame);
}

TEST_F(TargetWindowX11Test, TheActivatorBringsTheTargetFromBehindAnotherApplicationAndItIsThenTheMainWindow) {
  const auto identity = openTargetWindow("main");
  ASSERT_TRUE(settledFrame(identity));
  auto other = platform::testing::DesktopTargetProgram::start(*session_);
  ASSERT_TRUE(other) << other.error();
  ASSERT_TRUE((*other)->openWindow("front", "In front"));
  ASSERT_TRUE(runUntil([&] { return desktop_->frontmostApplicationProcessID() == (*other)->processID(); }));

  TargetWindowAttachment attachment(identity);
  MacOSCompanionTargetActivator activator(attachment.gate, access());
  const auto activated = run(activator.activateTarget(attachment.activation()));
  ASSERT_TRUE(activated) << "failure case " << activated.error().value.index();
  EXPECT_EQ(desktop_->activeWindow(), identity.windowID);
  EXPECT_EQ(desktop_->frontmostApplicationProcessID(), identity.processID);
  MacOSCompanionTargetMainWindowReader reader(access());
  EXPECT_EQ(run(reader.readMainWindow(identity)), CompanionTargetMainWindowEvidence::main{});
  const auto otherProcess = static_cast<std::int32_t>((*other)->processID());
  EXPECT_EQ(run(reader.readMainWindow({identity.windowID + 1, otherProcess})),
            CompanionTargetMainWindowEvidence::notMain{
                CompanionTargetNotMainWindowReason::applicationNotFrontmost{identity.processID}});

  // Once the companion closed, nothing is activated.
  const auto second = (*other)->openWindow("second", "Second");
  ASSERT_TRUE(second) << second.error();
  ASSERT_EQ(desktop_->activateWindow(*second), 0);
  ASSERT_TRUE(runUntil([&] { return desktop_->frontmostApplicationProcessID() == otherProcess; }));
  attachment.gate->revoke(CompanionAttachmentRevocationReason::userClosed);
  EXPECT_EQ(run(activator.activateTarget(attachment.activation())),
            std::unexpected(CompanionTargetActivationFailure::executionGate{
                CompanionAttachmentExecutionGateFailure::revoked{CompanionAttachmentRevocationReason::userClosed}}));
  runUntil([] { return false; }, 200ms);
  EXPECT_EQ(desktop_->frontmostApplicationProcessID(), otherProcess);
}

}  // namespace target_window_x11_test
}  // namespace wayfern
