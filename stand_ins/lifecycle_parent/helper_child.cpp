#include "stand_ins/lifecycle_parent/helper_child.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "foundation/json/json_text.hpp"

extern char** environ;

namespace stand_in_lifecycle_parent {

void report(const foundation::Json& line) {
  const std::string text = foundation::writeJson(line).value() + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

platform::ChildProcess startHelper(const std::string& helper, const std::vector<std::string>& arguments) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  auto child = platform::ChildProcess::spawn(helper, arguments, environment);
  if (!child) throw std::runtime_error("cannot start the helper: " + child.error().describe());
  return std::move(*child);
}

void reportHelperEnd(platform::ChildProcess& helper) {
  const auto ended = helper.waitForExit(std::chrono::seconds(30));
  std::string standardError;
  char buffer[4'096];
  ssize_t count = 0;
  while ((count = ::read(helper.standardError(), buffer, sizeof buffer)) > 0) standardError.append(buffer, count);
  foundation::JsonObject line{{"stderr", standardError}};
  if (!ended || !*ended) {
    line.emplace("exit", "unknown");
  } else if ((*ended)->kind == platform::ChildTermination::Kind::exited) {
    line.emplace("exit", (*ended)->status);
  } else {
    line.emplace("signal", (*ended)->status);
  }
  report(foundation::Json(std::move(line)));
}

std::optional<std::string> option(const std::vector<std::string>& arguments, std::string_view name) {
  for (std::size_t index = 0; index + 1 < arguments.size(); ++index) {
    if (arguments[index] == name) return arguments[index + 1];
  }
  return std::nullopt;
}

std::string requiredOption(const std::vector<std::string>& arguments, std::string_view name) {
  auto value = option(arguments, name);
  if (!value) throw std::runtime_error("missing option " + std::string(name));
  return *value;
}

void writeLine(int descriptor, std::string_view line) {
  std::string bytes = std::string(line) + "\n";
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t written = ::write(descriptor, rest.data(), rest.size());
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd writable{descriptor, POLLOUT, 0};
      ::poll(&writable, 1, 100);
      continue;
    }
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace stand_in_lifecycle_parent
