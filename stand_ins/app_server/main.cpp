#include <unistd.h>

#include <string>
#include <vector>

#include "stand_ins/app_server/stand_in_program.hpp"

int main(int argc, char** argv) {
  stand_in::Invocation invocation;
  invocation.arguments.assign(argv, argv + argc);
  invocation.environment = stand_in::environmentFromEntries(environ);
  return stand_in::runStandIn(invocation);
}
