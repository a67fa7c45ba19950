#include "stand_ins/oauth_issuer/stand_in_issuer.hpp"

#include <signal.h>

#include <stdexcept>

#include "foundation/testing/pipe_reader.hpp"

namespace stand_ins {

StandInIssuer::StandInIssuer(const std::string& program, const std::vector<std::string>& switches) {
  auto spawned = platform::ChildProcess::spawn(platform::ExecutableFile(program), switches, {});
  if (!spawned) throw std::runtime_error("the stand-in issuer did not start: " + spawned.error().describe());
  process_.emplace(std::move(*spawned));
  foundation::testing::PipeReader reader(process_->standardOutput());
  const auto line = reader.readLine();
  if (!line || !line->starts_with("http://127.0.0.1:")) throw std::runtime_error("the stand-in issuer announced no address");
  baseURL_ = *line;
}

StandInIssuer::~StandInIssuer() {
  if (!process_) return;
  (void)process_->sendSignal(SIGTERM);
  (void)process_->waitForExit(std::chrono::seconds(5));
}

}  // namespace stand_ins
