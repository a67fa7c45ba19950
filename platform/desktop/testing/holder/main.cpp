// desktop-session-holder [--from-ending-thread]: starts a desktop session (window manager and
// accessibility bus included, the accessibility bus asked for its address so that its daemon runs) and
// writes "ready <session directory> <display>". Then it reads a line: "abort" aborts, "crash" ends on
// SIGSEGV, "exit" exits at once without stopping the session; at the end of its input it waits to be
// killed. With --from-ending-thread the session is started on a thread that ends before "ready".
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "foundation/testing/pipe_reader.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace {

using platform::testing::DesktopSession;

std::unique_ptr<DesktopSession> startSession() {
  auto session = DesktopSession::start();
  if (!session) {
    std::cerr << session.error() << "\n";
    std::exit(1);
  }
  auto ask = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/dbus-send"),
                                           {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                            "org.a11y.Bus.GetAddress"},
                                           (*session)->clientEnvironment());
  if (!ask || !foundation::testing::PipeReader(ask->standardOutput()).readToEnd()) {
    std::cerr << "the accessibility bus did not answer\n";
    std::exit(1);
  }
  return std::move(*session);
}

}  // namespace

int main(int count, char** arguments) {
  std::unique_ptr<DesktopSession> session;
  if (count > 1 && std::string_view(arguments[1]) == "--from-ending-thread") {
    std::thread([&] { session = startSession(); }).join();
  } else {
    session = startSession();
  }
  std::cout << "ready " << session->directory().string() << " " << session->displayName() << std::endl;
  std::string command;
  std::getline(std::cin, command);
  if (command == "abort") std::abort();
  if (command == "crash") ::raise(SIGSEGV);
  if (command == "exit") std::_Exit(3);
  for (;;) ::pause();
}
