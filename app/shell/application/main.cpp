// Corvane Talvo: the main application.
#include <cstdio>

#include "app/account/account_client/api/development_account_network.hpp"
#include "app/shell/application/application_window_identity.hpp"
#include "app/shell/application/event_log.hpp"
#include "app/shell/application/renderer_choice.hpp"
#include "app/shell/application/wayfern_application.hpp"
#include "app/shell/model/escaped_task_report.hpp"
#include "platform/broken_pipe_signal.hpp"
#include "platform/environment.hpp"
#include "platform/main_loop/interrupt_signal.hpp"

int main(int argc, char** argv) {
  platform::holdInterruptSignal();
  wayfern::markProgramStart();
  wayfern::installEscapedTaskReporting();
  platform::ignoreBrokenPipeSignal();
  if (const auto network = wayfern::developmentAccountNetwork(platform::Environment::process()); !network) {
    std::fprintf(stderr, "corvane-talvo: %s\n", network.error().c_str());
    return 2;
  }
  wayfern::chooseRendererBeforeDisplayOpens();
  wayfern::nameProgramForTheDesktop();
  wayfern::WayfernApplication application;
  return application.run(argc, argv);
}
