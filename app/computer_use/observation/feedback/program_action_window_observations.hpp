#pragma once
// MacOSComputerProgramActionWindowObservations: the baselines of one program run, one per target process
// instance (the first recorded stays), and the observation that compares the windows after an action or
// a later wait with a baseline. `observe` waits 240 ms after an action, then samples the windows again
// every 120 ms (at most four times) while the list keeps changing, and answers the feedback object; it
// never fails.
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/input/windows/program_window_binding.hpp"
#include "app/computer_use/observation/feedback/action_window_feedback_report.hpp"
#include "app/computer_use/observation/feedback/program_action_window_snapshot.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

class MacOSComputerProgramActionWindowObservations : public foundation::Actor {
 public:
  static constexpr std::chrono::milliseconds kFirstWait{240};
  static constexpr std::chrono::milliseconds kResampleWait{120};
  static constexpr int kMaximumResamples = 4;

  struct Entry {
    MacOSComputerProgramActionWindowSnapshot before;
    MacOSComputerProgramWindowBinding target;
  };

  MacOSComputerProgramActionWindowObservations(const boost::asio::any_io_executor& executor,
                                               MacOSComputerActionWindowObservationParts parts)
      : Actor(executor), parts_(std::move(parts)) {}

  // Keeps the baseline unless one of the same process instance is recorded already.
  boost::asio::awaitable<void> record(MacOSComputerProgramActionWindowSnapshot baseline, MacOSComputerProgramWindowBinding binding);
  // The windows now against the run's baseline of that process instance ("afterObservation"); nothing
  // without one.
  boost::asio::awaitable<std::optional<foundation::Json>> compare(platform::ProcessInstanceIdentity process);

  static boost::asio::awaitable<foundation::Json> observe(const MacOSComputerActionWindowObservationParts& parts,
                                                        MacOSComputerProgramWindowBinding target,
                                                        MacOSComputerProgramActionWindowSnapshot baseline,
                                                        ComputerActionWindowPhase phase);

  boost::asio::awaitable<std::size_t> entryCount();

 private:
  MacOSComputerActionWindowObservationParts parts_;
  std::vector<Entry> entries_;
};

}  // namespace wayfern
