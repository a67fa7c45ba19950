#include "platform/desktop/testing/desktop_target_program.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"

namespace platform::testing {

std::expected<std::unique_ptr<DesktopTargetProgram>, std::string> DesktopTargetProgram::start(
    const DesktopSession& session, const std::vector<std::string>& arguments) {
  auto child = ChildProcess::spawn(ExecutableFile(foundation::testing::buildPath("STAND_IN_DESKTOP_TARGET_PATH")), arguments, session.clientEnvironment(),
                                   ProcessGroup::own);
  if (!child) return std::unexpected("cannot start the desktop target: " + child.error().describe());
  // Its warnings are not read; closing our end lets a chatty toolkit fail its writes instead of stalling.
  child->closeStandardError();
  std::unique_ptr<DesktopTargetProgram> program(new DesktopTargetProgram(std::move(*child)));
  const auto ready = program->output_.readLine(kAnswerTimeout);
  if (!ready || ready->rfind("ready ", 0) != 0) {
    return std::unexpected("the desktop target did not start: " + ready.value_or("(no answer)") + "\n" + session.logs());
  }
  return program;
}

DesktopTargetProgram::~DesktopTargetProgram() { kill(); }

std::expected<std::string, std::string> DesktopTargetProgram::command(const std::string& line,
                                                                     std::chrono::milliseconds timeout) {
  const std::string text = line + "\n";
  std::size_t written = 0;
  while (written < text.size()) {
    const auto count = ::write(child_.standardInput(), text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return std::unexpected("the desktop target no longer reads its input (" + line + ")");
    written += static_cast<std::size_t>(count);
  }
  auto answer = output_.readLine(timeout);
  if (!answer) return std::unexpected("the desktop target did not answer " + line);
  return *answer;
}

std::expected<void, std::string> DesktopTargetProgram::expectOk(const std::string& line) {
  auto answer = command(line);
  if (!answer) return std::unexpected(answer.error());
  if (*answer != "ok") return std::unexpected(line + ": " + *answer);
  return {};
}

std::expected<std::uint32_t, std::string> DesktopTargetProgram::openWindow(const std::string& name,
                                                                          const std::string& title, bool small) {
  auto answer = command(std::string(small ? "open-small " : "open ") + name + " " + title);
  if (!answer) return std::unexpected(answer.error());
  const std::string prefix = "ok opened " + name + " ";
  std::uint32_t windowID = 0;
  if (answer->rfind(prefix, 0) != 0) return std::unexpected("open " + name + ": " + *answer);
  const auto* begin = answer->data() + prefix.size();
  const auto* end = answer->data() + answer->size();
  if (std::from_chars(begin, end, windowID).ptr != end || windowID == 0) {
    return std::unexpected("open " + name + ": " + *answer);
  }
  return windowID;
}

void DesktopTargetProgram::kill() {
  child_.sendSignal(SIGKILL);
  child_.waitForExit(foundation::testing::kWaitLimit);
}

}  // namespace platform::testing
