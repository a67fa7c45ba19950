// For the process-lifecycle service's tests: the owned runtime's two processes as the service meets
// them, in one program that the tests place twice in a signed package.
//
//   lifecycle-peer parent <helper> [--stay | --leave] <helper arguments...>
//     the Node process: starts <helper> as its direct child with the same environment, waits for it, and
//     exits with its status (with --stay: remains until killed; with --leave: exits at once, orphaning it).
//   lifecycle-peer guard <socket> <generation> <registration id> <step>...
//     the process-guard helper: connects, then runs the steps in order; the nonce comes from
//     CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE. Every line it reads goes to standard output.
//
// Steps: register (the register frame), split-register (the same in three writes 100 ms apart), closed
// (the closed frame), closed-twice (two closed frames in one write), raw=<text> (the text and a line
// feed), read (one line; "<EOF>" when the connection ended), drain (every line until the end, then
// "<EOF>"), sleep=<ms>, close (its end of the connection), pause (until killed). A write the service
// no longer takes is dropped: the reads after it show the end.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files/unix_socket_address.hpp"

namespace {

void writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void report(std::string_view line) {
  std::string out(line);
  out.push_back('\n');
  [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, out.data(), out.size());
}

// One line without its line feed, or nothing at the connection's end.
bool readLine(int socket, std::string& line) {
  line.clear();
  char byte = 0;
  for (;;) {
    const ssize_t read = ::recv(socket, &byte, 1, 0);
    if (read <= 0) return false;
    if (byte == '\n') return true;
    line.push_back(byte);
  }
}

int parent(int argc, char** argv) {
  if (argc < 3) return 2;
  const bool stay = argc > 3 && std::string_view(argv[3]) == "--stay";
  const bool leave = argc > 3 && std::string_view(argv[3]) == "--leave";
  std::vector<char*> arguments{argv[2]};
  for (int index = stay || leave ? 4 : 3; index < argc; ++index) arguments.push_back(argv[index]);
  arguments.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return 3;
  if (child == 0) {
    ::execv(argv[2], arguments.data());
    ::_exit(127);
  }
  if (leave) return 0;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  if (stay) {
    for (;;) ::pause();
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int guard(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string generation = argv[3];
  const std::string id = argv[4];
  const char* nonceVariable = std::getenv("CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE");
  const std::string nonce = nonceVariable != nullptr ? nonceVariable : "";
  const std::string registerFrame = R"({"generation":")" + generation + R"(","kind":"register","nonce":")" + nonce +
                                    R"(","registrationId":")" + id + R"(","version":1})" + "\n";
  const std::string closedFrame =
      R"({"generation":")" + generation + R"(","kind":"closed","registrationId":")" + id + R"(","version":1})" + "\n";

  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0 || foundation::connectUnixSocket(socket, argv[2]) != 0) return 1;

  std::string line;
  for (int index = 5; index < argc; ++index) {
    const std::string_view step = argv[index];
    if (step == "register") {
      writeAll(socket, registerFrame);
    } else if (step == "split-register") {
      const std::size_t third = registerFrame.size() / 3;
      for (std::size_t at = 0; at < registerFrame.size(); at += third) {
        writeAll(socket, std::string_view(registerFrame).substr(at, third));
        ::usleep(100'000);
      }
    } else if (step == "closed") {
      writeAll(socket, closedFrame);
    } else if (step == "closed-twice") {
      writeAll(socket, closedFrame + closedFrame);
    } else if (step.starts_with("raw=")) {
      writeAll(socket, std::string(step.substr(4)) + "\n");
    } else if (step == "read") {
      report(readLine(socket, line) ? line : "<EOF>");
    } else if (step == "drain") {
      while (readLine(socket, line)) report(line);
      report("<EOF>");
    } else if (step.starts_with("sleep=")) {
      ::usleep(static_cast<useconds_t>(std::atoi(std::string(step.substr(6)).c_str())) * 1000);
    } else if (step == "close") {
      ::close(socket);
    } else if (step == "pause") {
      for (;;) ::pause();
    } else {
      return 2;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "parent") return parent(argc, argv);
  if (argc >= 2 && std::string_view(argv[1]) == "guard") return guard(argc, argv);
  return 2;
}
