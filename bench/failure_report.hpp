#pragma once
// A benchmark whose run meets something it did not expect reports it in words as its error and measures
// nothing, rather than end the program: `./dev bench` shows the goal "not measured" with why, and the
// suite's short run of the benchmark fails with the same words.
#include <benchmark/benchmark.h>

#include <exception>

namespace wayfern::bench {

template <class Body>
void reportingFailure(benchmark::State& state, Body body) {
  try {
    body();
  } catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
  }
}

}  // namespace wayfern::bench
