#pragma once
// One running worker program: started from the file that passed the code-identity check (run through its
// open descriptor) as the leader of a process group of its own, with its standard error on the null
// device, spoken to in length-prefixed frames of the worker's format over its standard input and output, watched for its resident memory and for its end (its process
// descriptor, not only its pipes: a process it left behind may hold them open), and ended with its whole
// group by SIGTERM with a bounded grace before SIGKILL. Used on one strand only. `close` takes the pipes
// away: a read or write waiting then ends with `workerExited`.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/framing/length_prefixed_frames.hpp"
#include "foundation/json/json.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
class ExecutableIdentityCheck;
}

namespace program_runtime {

enum class ProgramWorkerFailure {
  transportFailed,                  // launch, pipe or descriptor error; a body that is no JSON
  workerExited,                     // end of the worker's output, or its pipes are gone
  workerIdentityRefused,            // the worker failed the code-identity check before start
  workerProtocolViolation,          // a length out of range, or a body that is JSON but no object
  messageTooLarge,                  // a message to the worker would pass the format's maximum
  workerResourceObservationFailed,  // the worker's memory cannot be read while it runs
};

struct ProgramWorkerLaunch {
  std::filesystem::path executable;
  // What the check calls the executable, and the manifest identifier it must carry; both outlive the start.
  std::string_view label;
  std::string_view identifier;
  std::shared_ptr<const wayfern::ExecutableIdentityCheck> identityCheck;
  // Where the executable is read and hashed, off the caller's strand.
  foundation::BlockingExecutor* blocking = nullptr;
  // What follows argv[0] (the executable's path).
  std::vector<std::string> arguments;
  foundation::FrameFormat frameFormat;
};

class ProgramWorkerConnection {
 public:
  using Failure = ProgramWorkerFailure;

  // Verified and launched; the ready message is not read yet. `workerIdentityRefused` when the check
  // fails (nothing runs then), `transportFailed` when the launch or the pipes fail.
  static boost::asio::awaitable<std::expected<std::shared_ptr<ProgramWorkerConnection>, Failure>> start(
      const ProgramWorkerLaunch& launch);

  // The next frame's body: `workerProtocolViolation` for a length out of range, `workerExited` at the
  // end of the output, once the worker has ended (after the frames it wrote before its end), or once
  // closed. Bytes behind the frame wait for the next call.
  boost::asio::awaitable<std::expected<std::string, Failure>> readFrameBody();
  // The computer-program worker's message, read with `readFrameBody`: a JSON object, else
  // `workerProtocolViolation` for a body that is JSON but no object, `transportFailed` for one that is no JSON.
  boost::asio::awaitable<std::expected<foundation::JsonObject, Failure>> readMessage();
  // One frame of `body`: `messageTooLarge` when it is empty or passes the format's maximum (nothing is
  // written); `workerExited` when the worker has closed its input or ended. One write at a time.
  boost::asio::awaitable<std::expected<void, Failure>> sendFrameBody(std::string body);
  // The computer-program worker's message, sorted and compact; `messageTooLarge` past 16 MiB.
  boost::asio::awaitable<std::expected<void, Failure>> sendMessage(const foundation::JsonObject& message);
  // The end of the worker's input: a worker that reads to its end then finishes on its own.
  void closeInput();

  // Resident memory in bytes; `workerResourceObservationFailed` when it cannot be read.
  std::expected<std::uint64_t, Failure> residentBytes() const;
  // Never reaps: until `terminate` has, the worker's process id (and so its group's) stays its own.
  bool running() const;

  // Closes the pipes, sends SIGTERM to the worker's group and waits up to `grace` for the worker's end;
  // then SIGKILL and a second bounded wait. Whatever is left of the group is killed, and the worker is
  // reaped. Never waits without a deadline. How the worker ended, when it has.
  boost::asio::awaitable<std::optional<platform::ChildTermination>> terminate(foundation::Clock& clock,
                                                                              std::chrono::milliseconds grace);
  // Waits up to `grace` for the worker to end by itself (its input closed, say), then `terminate`s it.
  boost::asio::awaitable<std::optional<platform::ChildTermination>> awaitEnd(foundation::Clock& clock,
                                                                             std::chrono::milliseconds grace);

  ProgramWorkerConnection(platform::ChildProcess child, foundation::FrameFormat frameFormat,
                          boost::asio::posix::stream_descriptor input, boost::asio::posix::stream_descriptor output,
                          boost::asio::posix::stream_descriptor exitWatch);
  // A group that was never terminated is killed; the worker goes to the child reaper.
  ~ProgramWorkerConnection();
  ProgramWorkerConnection(const ProgramWorkerConnection&) = delete;
  ProgramWorkerConnection& operator=(const ProgramWorkerConnection&) = delete;

 private:
  // Marks the worker ended once its process descriptor says so, and cuts short what waits on the pipes.
  static boost::asio::awaitable<void> watchForEnd(std::weak_ptr<ProgramWorkerConnection> watched,
                                                  boost::asio::posix::stream_descriptor ended);
  void close();
  void signalGroup(int signalNumber) const;
  // Once the worker has ended: what it wrote before, at most one frame's worth.
  void readLeftOutput();

  platform::ChildProcess child_;
  foundation::FrameFormat frameFormat_;
  boost::asio::posix::stream_descriptor input_;
  boost::asio::posix::stream_descriptor output_;
  boost::asio::posix::stream_descriptor exitWatch_;
  foundation::LengthPrefixedFrameReader frames_;
  std::vector<char> chunk_;
  bool closed_ = false;
  bool exited_ = false;
  bool leftOutputRead_ = false;
  std::optional<platform::ChildTermination> termination_;
};

}  // namespace program_runtime
