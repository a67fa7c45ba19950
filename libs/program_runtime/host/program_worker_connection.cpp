#include "libs/program_runtime/host/program_worker_connection.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/concurrency/task_local.hpp"
#include "foundation/concurrency/waitable_descriptor.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/program_runtime/wire/computer_program_wire.hpp"
#include "platform/sanitizer_environment.hpp"

namespace program_runtime {
namespace {

using Failure = ProgramWorkerFailure;
using StreamDescriptor = boost::asio::posix::stream_descriptor;

constexpr std::size_t kReadChunkBytes = 65'536;
// After SIGKILL the kernel ends the process at once; the wait only guards against a process stuck in
// uninterruptible sleep, which the reaper then collects.
constexpr std::chrono::seconds kKilledProcessWait(5);

std::expected<StreamDescriptor, Failure> watched(const boost::asio::any_io_executor& executor, int descriptor) {
  auto duplicate = foundation::waitableDuplicate(executor, descriptor);
  if (!duplicate) return std::unexpected(Failure::transportFailed);
  return std::move(*duplicate);
}

// Kept out of the coroutines: g++ 12 miscompiles arrays and braced lists in coroutine frames.
std::expected<platform::ChildProcess, platform::ChildProcessFailure> spawnWorker(
    const platform::ExecutableFile& executable, const std::vector<std::string>& arguments) {
  // Nothing of the application's environment but a sanitized build's settings: the worker runs code
  // others wrote, which has no business with the application's secrets. A group of its own, so that
  // what it may leave behind ends with it. Nothing reads what it says on standard error, so that goes
  // where it can never fill a pipe.
  return platform::ChildProcess::spawn(executable, arguments, platform::withSanitizerEnvironment({"LANG=en_US.UTF-8"}),
                                       platform::ProcessGroup::own, platform::StandardErrorTarget::nullDevice);
}

std::string frameHeader(std::size_t bodyBytes, foundation::FrameByteOrder byteOrder) {
  const auto header = foundation::encodeFrameLength(static_cast<std::uint32_t>(bodyBytes), byteOrder);
  return std::string(header.data(), header.size());
}

}  // namespace

ProgramWorkerConnection::ProgramWorkerConnection(platform::ChildProcess child, foundation::FrameFormat frameFormat,
                                                 StreamDescriptor input, StreamDescriptor output,
                                                 StreamDescriptor exitWatch)
    : child_(std::move(child)),
      frameFormat_(frameFormat),
      input_(std::move(input)),
      output_(std::move(output)),
      exitWatch_(std::move(exitWatch)),
      frames_(frameFormat),
      chunk_(kReadChunkBytes) {}

ProgramWorkerConnection::~ProgramWorkerConnection() {
  if (!termination_) signalGroup(SIGKILL);
}

boost::asio::awaitable<std::expected<std::shared_ptr<ProgramWorkerConnection>, Failure>>
ProgramWorkerConnection::start(const ProgramWorkerLaunch& launch) {
  // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
  auto checking = launch.blocking->run([launch] {
    return launch.identityCheck->verify(launch.executable, launch.label, launch.identifier);
  });
  auto verified = co_await std::move(checking);
  // What failed in the check is not kept: the answer only says the worker was refused.
  if (!verified) co_return std::unexpected(Failure::workerIdentityRefused);
  const platform::ExecutableFile executable(std::make_shared<const foundation::UniqueDescriptor>(std::move(*verified)),
                                            launch.executable);
  auto spawned = spawnWorker(executable, launch.arguments);
  if (!spawned) co_return std::unexpected(Failure::transportFailed);
  const auto executor = co_await boost::asio::this_coro::executor;
  auto input = watched(executor, spawned->standardInput());
  auto output = watched(executor, spawned->standardOutput());
  auto exitWatch = watched(executor, spawned->pidDescriptor());
  auto endWatch = watched(executor, spawned->pidDescriptor());
  if (!input || !output || !exitWatch || !endWatch) co_return std::unexpected(Failure::transportFailed);
  spawned->closeStandardInput();
  spawned->closeStandardOutput();
  auto connection = std::make_shared<ProgramWorkerConnection>(std::move(*spawned), launch.frameFormat, std::move(*input),
                                                              std::move(*output), std::move(*exitWatch));
  // On the connection's strand, without what the starting task carries.
  foundation::spawnTask(foundation::withoutTaskLocals(executor), watchForEnd(connection, std::move(*endWatch)),
                        "computer program worker end watch");
  co_return connection;
}

boost::asio::awaitable<void> ProgramWorkerConnection::watchForEnd(std::weak_ptr<ProgramWorkerConnection> watched,
                                                                          StreamDescriptor ended) {
  const auto [error] = co_await ended.async_wait(StreamDescriptor::wait_read, boost::asio::as_tuple(boost::asio::use_awaitable));
  const auto connection = watched.lock();
  if (error || !connection) co_return;
  // A process the worker left behind may hold the pipes open: no end of file would come.
  connection->exited_ = true;
  boost::system::error_code ignored;
  connection->output_.cancel(ignored);
  connection->input_.cancel(ignored);
}

boost::asio::awaitable<std::expected<foundation::JsonObject, Failure>> ProgramWorkerConnection::readMessage() {
  auto reading = readFrameBody();
  auto body = co_await std::move(reading);
  if (!body) co_return std::unexpected(body.error());
  auto message = ComputerProgramWire::decodeFrameBody(*body);
  if (message) co_return std::move(*message);
  co_return std::unexpected(message.error() == ComputerProgramWire::FrameBodyFailure::notObject
                                ? Failure::workerProtocolViolation
                                : Failure::transportFailed);
}

boost::asio::awaitable<std::expected<std::string, Failure>> ProgramWorkerConnection::readFrameBody() {
  for (;;) {
    auto body = frames_.nextBody();
    if (!body) co_return std::unexpected(Failure::workerProtocolViolation);
    if (*body) co_return std::move(**body);
    if (closed_) co_return std::unexpected(Failure::workerExited);
    if (exited_) {
      if (leftOutputRead_) co_return std::unexpected(Failure::workerExited);
      readLeftOutput();
      continue;
    }
    auto [error, count] =
        co_await output_.async_read_some(boost::asio::buffer(chunk_), boost::asio::as_tuple(boost::asio::use_awaitable));
    if (closed_) co_return std::unexpected(Failure::workerExited);
    frames_.append(std::string_view(chunk_.data(), count));
    if (error == boost::asio::error::operation_aborted) {
      // Cut short by the worker's end: what it wrote before is read next.
      if (exited_) continue;
      throw boost::system::system_error(error);
    }
    if (error == boost::asio::error::eof) co_return std::unexpected(Failure::workerExited);
    if (error) co_return std::unexpected(Failure::transportFailed);
  }
}

void ProgramWorkerConnection::readLeftOutput() {
  leftOutputRead_ = true;
  boost::system::error_code error;
  output_.non_blocking(true, error);
  // What the worker wrote is in the pipe by its end; a process it left behind may go on writing.
  std::size_t taken = 0;
  while (!error && taken <= frameFormat_.maximumBodyBytes + foundation::kFrameLengthBytes) {
    const std::size_t count = output_.read_some(boost::asio::buffer(chunk_), error);
    frames_.append(std::string_view(chunk_.data(), count));
    taken += count;
  }
}

boost::asio::awaitable<std::expected<void, Failure>> ProgramWorkerConnection::sendMessage(
    const foundation::JsonObject& message) {
  auto body = ComputerProgramWire::encodeFrameBody(message);
  if (!body) co_return std::unexpected(Failure::messageTooLarge);
  auto sending = sendFrameBody(std::move(*body));
  co_return co_await std::move(sending);
}

boost::asio::awaitable<std::expected<void, Failure>> ProgramWorkerConnection::sendFrameBody(std::string body) {
  if (body.empty() || body.size() > frameFormat_.maximumBodyBytes) co_return std::unexpected(Failure::messageTooLarge);
  if (closed_ || exited_ || !input_.is_open()) co_return std::unexpected(Failure::workerExited);
  const std::string header = frameHeader(body.size(), frameFormat_.byteOrder);
  std::vector<boost::asio::const_buffer> frame;
  frame.push_back(boost::asio::buffer(header));
  frame.push_back(boost::asio::buffer(body));
  auto [error, written] =
      co_await boost::asio::async_write(input_, frame, boost::asio::as_tuple(boost::asio::use_awaitable));
  (void)written;
  // A write the worker's end cut short: a process it left behind may hold its input open, full.
  if (closed_ || (exited_ && error)) co_return std::unexpected(Failure::workerExited);
  if (error == boost::asio::error::operation_aborted) throw boost::system::system_error(error);
  // The reading end is gone with the worker: the same answer whether the write or the next read sees it.
  if (error == boost::asio::error::broken_pipe) co_return std::unexpected(Failure::workerExited);
  if (error) co_return std::unexpected(Failure::transportFailed);
  co_return std::expected<void, Failure>();
}

std::expected<std::uint64_t, Failure> ProgramWorkerConnection::residentBytes() const {
  // /proc/<pid>/statm: total and resident size in pages, then more.
  const std::string path = "/proc/" + std::to_string(child_.processID()) + "/statm";
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::unexpected(Failure::workerResourceObservationFailed);
  std::array<char, 256> text{};
  const ssize_t count = ::read(file, text.data(), text.size() - 1);
  ::close(file);
  unsigned long long totalPages = 0;
  unsigned long long residentPages = 0;
  if (count <= 0 || std::sscanf(text.data(), "%llu %llu", &totalPages, &residentPages) != 2) {
    return std::unexpected(Failure::workerResourceObservationFailed);
  }
  return residentPages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

bool ProgramWorkerConnection::running() const {
  if (termination_) return false;
  pollfd ended{child_.pidDescriptor(), POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&ended, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready == 0;
}

void ProgramWorkerConnection::signalGroup(int signalNumber) const {
  // The worker is not reaped yet, so no other process can have its id, nor a group of that number.
  ::kill(-child_.processID(), signalNumber);
}

void ProgramWorkerConnection::closeInput() {
  boost::system::error_code ignored;
  input_.close(ignored);
}

void ProgramWorkerConnection::close() {
  closed_ = true;
  boost::system::error_code ignored;
  input_.close(ignored);
  output_.close(ignored);
}

boost::asio::awaitable<std::optional<platform::ChildTermination>> ProgramWorkerConnection::terminate(
    foundation::Clock& clock, std::chrono::milliseconds grace) {
  using namespace boost::asio::experimental::awaitable_operators;
  close();
  if (termination_) co_return termination_;
  if (running()) {
    signalGroup(SIGTERM);
    // Made apart from their await: g++ 12 destroys the temporaries of a co_await expression twice.
    auto ended = foundation::waitUntilReadable(exitWatch_) || clock.sleepFor(grace);
    if ((co_await std::move(ended)).index() != 0) {
      signalGroup(SIGKILL);
      auto killed = foundation::waitUntilReadable(exitWatch_) || clock.sleepFor(kKilledProcessWait);
      (void)co_await std::move(killed);
    }
  }
  // What the worker left in its group (a process holding its pipes, say) ends with it.
  signalGroup(SIGKILL);
  auto reaped = child_.waitForExit(std::chrono::milliseconds(0));
  if (reaped && *reaped) termination_ = **reaped;
  co_return termination_;
}

boost::asio::awaitable<std::optional<platform::ChildTermination>> ProgramWorkerConnection::awaitEnd(
    foundation::Clock& clock, std::chrono::milliseconds grace) {
  using namespace boost::asio::experimental::awaitable_operators;
  if (!termination_ && running()) {
    auto ended = foundation::waitUntilReadable(exitWatch_) || clock.sleepFor(grace);
    (void)co_await std::move(ended);
  }
  auto terminating = terminate(clock, grace);
  co_return co_await std::move(terminating);
}

}  // namespace program_runtime
