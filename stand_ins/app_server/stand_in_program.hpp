#pragma once
// The whole stand-in program: answers --version, or serves the protocol on standard input and output
// until its input ends or the scenario ends it. Returns the exit status (some endings never return).
#include "stand_ins/app_server/invocation.hpp"

namespace stand_in {

int runStandIn(const Invocation& invocation);

}  // namespace stand_in
