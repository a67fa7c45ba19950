#pragma once
// For tests that run the real sign-in program: the person signs in through its "login" command by hand,
// as a connect would run it, with the test browser at the sign-in page. The driver opens only the real
// authorization host's pages, so a test against the stand-in issuer signs in this way.
#include <chrono>
#include <string>
#include <vector>

#include "app/account/vodidud_connection/testing/login_program_package.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/child_process.hpp"
#include "stand_ins/oauth_issuer/test_browser.hpp"

namespace wayfern::testing {

// Whether the program ended with status 0; `environment` is what it gets besides HOME, LANG and PATH.
inline bool signInThroughTheProgram(const LoginProgramPackage& package, const std::vector<std::string>& environment) {
  std::vector<std::string> variables{"HOME=" + package.userHome().string(), "LANG=en_US.UTF-8",
                                     "PATH=/usr/bin:/bin:/usr/sbin:/sbin"};
  variables.insert(variables.end(), environment.begin(), environment.end());
  auto login = platform::ChildProcess::spawn(platform::ExecutableFile(foundation::testing::buildPath("SIGNIN_PROGRAM_PATH")),
                                             {"login", package.loginHome().string()}, variables);
  if (!login) return false;
  foundation::testing::PipeReader reader(login->standardOutput());
  while (auto line = reader.readLine(std::chrono::seconds(60))) {
    const auto record = foundation::readJson(*line);
    if (record && record->findString("authorizationURL")) stand_ins::browser_open(*record->findString("authorizationURL"));
  }
  const auto ended = login->waitForExit(std::chrono::seconds(30));
  return ended && *ended && (*ended)->status == 0;
}

}  // namespace wayfern::testing
