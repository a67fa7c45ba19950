// Corvane Talvo: the main application.
#include "app/shell/application/event_log.hpp"
#include "app/shell/application/renderer_choice.hpp"
#include "app/shell/application/wayfern_application.hpp"
#include "platform/broken_pipe_signal.hpp"

int main(int argc, char** argv) {
  wayfern::markProgramStart();
  platform::ignoreBrokenPipeSignal();
  wayfern::chooseRendererBeforeDisplayOpens();
  wayfern::WayfernApplication application;
  return application.run(argc, argv);
}
