#include "app/windows/observation_controller/window_observation_controller_event_mailbox.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <string>
#include <vector>

#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using MailboxEvent = WindowObservationControllerEvent;

const WindowIdentity kMailboxWindow{9, 90};

MailboxEvent snapshotAt(std::uint64_t revision) {
  WindowSnapshot snapshot = WindowSnapshot::initial(WindowObservationID{}, kMailboxWindow);
  snapshot.revision = revision;
  return MailboxEvent::snapshot{snapshot};
}
MailboxEvent interaction(WindowGeometryInteractionKind kind) {
  return MailboxEvent::targetGeometryInteraction{kind, testing::evidenceOf(WindowEvidenceSource::accessibility)};
}
MailboxEvent activation(std::int32_t processID) {
  return MailboxEvent::applicationActivated{processID, testing::evidenceOf(WindowEvidenceSource::workspace)};
}
MailboxEvent failure() { return MailboxEvent::failed{WindowObservationControllerFailure::startupContractViolation{}}; }

// A short label per event, so a sequence reads as a line: "S1", "A7", "G:moved", "F".
std::string label(const MailboxEvent& event) {
  return std::visit(CaseVisitor{
                        [](const MailboxEvent::snapshot& e) { return "S" + std::to_string(e.value.revision); },
                        [](const MailboxEvent::targetGeometryInteraction& e) {
                          return "G:" + std::string(foundation::caseName(e.kind));
                        },
                        [](const MailboxEvent::applicationActivated& e) { return "A" + std::to_string(e.processID); },
                        [](const MailboxEvent::failed&) { return std::string("F"); },
                        [](const auto&) { return std::string("?"); },
                    },
                    event.value);
}

class MailboxTest : public ::testing::Test {
 protected:
  // Reads until the mailbox says it has ended or nothing is left to read for now.
  std::vector<std::string> readAvailable() {
    std::vector<std::string> labels;
    for (;;) {
      auto next = foundation::testing::futureOfAwaitable(io.get_executor(), mailbox.next());
      io.poll();
      if (!foundation::test_support::isReady(next)) {
        pending = std::move(next);
        return labels;
      }
      auto event = next.get();
      if (!event) {
        labels.push_back("end");
        return labels;
      }
      labels.push_back(label(*event));
    }
  }

  // Everything a finished mailbox still holds, read without ever suspending.
  std::vector<std::string> drained(WindowObservationControllerEventMailbox& finished) {
    std::vector<std::string> labels;
    for (;;) {
      auto next = foundation::testing::futureOfAwaitable(io.get_executor(), finished.next());
      io.poll();
      if (!foundation::test_support::isReady(next)) {
        ADD_FAILURE() << "a finished mailbox suspended its reader";
        return labels;
      }
      auto event = next.get();
      if (!event) return labels;
      labels.push_back(label(*event));
    }
  }

  boost::asio::io_context io;
  foundation::test_support::PollGuard guard{io.get_executor()};
  WindowObservationControllerEventMailbox mailbox;
  std::future<std::optional<MailboxEvent>> pending;
};

TEST_F(MailboxTest, DeliveriesBeforeAReadCoalesceAndKeepTheirOrder) {
  struct DeliveryCase {
    const char* name;
    std::vector<MailboxEvent> delivered;
    std::vector<bool> answers;
    std::vector<std::string> read;
  };
  using InteractionKind = WindowGeometryInteractionKind;
  const DeliveryCase cases[] = {
      {"three snapshots", {snapshotAt(1), snapshotAt(2), snapshotAt(3)}, {false, true, true}, {"S3"}},
      {"an activation between snapshots",
       {snapshotAt(1), activation(7), snapshotAt(2)},
       {false, false, false},
       {"S1", "A7", "S2"}},
      {"interactions around a snapshot",
       {interaction(InteractionKind::moved), snapshotAt(1), interaction(InteractionKind::resized)},
       {false, false, false},
       {"G:resized", "S1"}},
      {"a snapshot then an interaction",
       {snapshotAt(1), interaction(InteractionKind::moved)},
       {false, false},
       {"G:moved", "S1"}},
  };
  for (const auto& [name, delivered, answers, read] : cases) {
    SCOPED_TRACE(name);
    WindowObservationControllerEventMailbox fresh;
    std::vector<bool> got;
    for (const auto& event : delivered) got.push_back(fresh.deliver(event));
    EXPECT_EQ(got, answers);
    fresh.markFinished();
    std::vector<std::string> labels = drained(fresh);
    EXPECT_EQ(labels, read);
  }
}

TEST_F(MailboxTest, ASuspendedReaderIsResumedByTheFirstDelivery) {
  EXPECT_TRUE(readAvailable().empty());
  EXPECT_FALSE(mailbox.deliver(interaction(WindowGeometryInteractionKind::moved)));
  io.poll();
  ASSERT_TRUE(foundation::test_support::isReady(pending));
  EXPECT_EQ(label(*pending.get()), "G:moved");
}

TEST_F(MailboxTest, FinishDiscardsWhatIsPendingAndMarkFinishedKeepsIt) {
  mailbox.deliver(snapshotAt(1));
  mailbox.deliver(activation(3));
  mailbox.finish();
  EXPECT_EQ(readAvailable(), (std::vector<std::string>{"end"}));
  EXPECT_FALSE(mailbox.deliver(snapshotAt(2)));
  EXPECT_EQ(readAvailable(), (std::vector<std::string>{"end"}));

  WindowObservationControllerEventMailbox draining;
  draining.deliver(snapshotAt(4));
  draining.deliver(failure());
  draining.markFinished();
  EXPECT_FALSE(draining.deliver(activation(5)));
  EXPECT_EQ(drained(draining), (std::vector<std::string>{"S4", "F"}));
}

TEST_F(MailboxTest, FinishingWakesASuspendedReaderWithTheEnd) {
  EXPECT_TRUE(readAvailable().empty());
  mailbox.markFinished();
  io.poll();
  ASSERT_TRUE(foundation::test_support::isReady(pending));
  EXPECT_EQ(pending.get(), std::nullopt);
}

}  // namespace
}  // namespace wayfern
