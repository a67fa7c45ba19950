#include "browser_provider/tests/provider_session.hpp"

#include <unistd.h>

#include <string_view>

#include "foundation/json/json_text.hpp"
#include "platform/executable_file.hpp"
#include "platform/sanitizer_environment.hpp"

namespace browser_provider::program_testing {

ProviderSession::ProviderSession(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment)
    : process_(platform::ChildProcess::spawn(platform::ExecutableFile(program), arguments,
                                            platform::withSanitizerEnvironment(environment))
                   .value()),
      output_(process_.standardOutput()),
      error_(process_.standardError()) {}

bool ProviderSession::send(const foundation::Json& message) { return sendLine(foundation::writeJson(message).value()); }

bool ProviderSession::sendLine(const std::string& line) {
  const std::string terminated = line + "\n";
  std::string_view rest = terminated;
  while (!rest.empty()) {
    const auto written = ::write(process_.standardInput(), rest.data(), rest.size());
    if (written <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void ProviderSession::closeInput() { process_.closeStandardInput(); }

std::optional<foundation::Json> ProviderSession::receive(std::chrono::milliseconds timeout) {
  auto line = output_.readLine(timeout);
  if (!line) return std::nullopt;
  auto value = foundation::readJson(*line);
  if (!value) return foundation::Json(foundation::JsonObject{{"notJSON", *line}});
  return std::move(*value);
}

std::string ProviderSession::errorText(std::chrono::milliseconds timeout) {
  return error_.readToEnd(timeout).value_or("<no end of standard error>");
}

std::optional<platform::ChildTermination> ProviderSession::waitForExit(std::chrono::milliseconds timeout) {
  return process_.waitForExit(timeout).value();
}

bool ProviderSession::initialize(bool formElicitation) {
  foundation::JsonObject capabilities;
  if (formElicitation) {
    capabilities.emplace("elicitation", foundation::JsonObject{{"form", foundation::JsonObject{}}});
  } else {
    capabilities.emplace("elicitation", foundation::JsonObject{});
  }
  const bool sent = send(foundation::JsonObject{{"id", 1},
                              {"jsonrpc", "2.0"},
                              {"method", "initialize"},
                              {"params", foundation::JsonObject{{"capabilities", std::move(capabilities)},
                                                                {"protocolVersion", "2025-06-18"}}}});
  const auto answer = receive();
  if (!sent || !answer || !member(*answer, "result")) return false;
  return send(foundation::JsonObject{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
}

const foundation::Json* member(const foundation::Json& value, std::string_view name) {
  const auto* members = value.ifObject();
  if (!members) return nullptr;
  const auto found = members->find(name);
  return found == members->end() ? nullptr : &found->second;
}

foundation::Json runBrowserCall(const foundation::Json& id, const std::string& code) {
  const foundation::Json meta = foundation::JsonObject{
      {"callId", "call-1"},
      {"progressToken", 1},
      {"threadId", "thread-1"},
      {"x-vaded-turn-metadata",
       foundation::JsonObject{{"session_id", "thread-1"}, {"thread_id", "thread-1"}, {"turn_id", "turn-1"}}}};
  return foundation::JsonObject{
      {"id", id},
      {"jsonrpc", "2.0"},
      {"method", "tools/call"},
      {"params", foundation::JsonObject{{"_meta", meta},
                                        {"arguments", foundation::JsonObject{{"code", code}}},
                                        {"name", "run_browser"}}}};
}

}  // namespace browser_provider::program_testing
