# Every benchmark and figure program also runs once, briefly, in the suite, so that one which crashes or
# reports an error fails CI instead of leaving its goals without a figure in the next `./dev bench`. The
# entries set CT_BENCHMARK_SHORT_RUN=1 (bench/short_run.hpp): each benchmark measures its short count or
# size instead of the full one, and what it measures then is not read.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# ct_benchmark_short_run(<program> [FIGURES] [PARTS <n>] [LOCK <lock>] [PROCESSORS <n>] [TIMEOUT <s>]):
# CTest entry bench.<program> runs the program under the desktop session keeper, as `./dev bench` does.
# A Google Benchmark program runs each benchmark in a process of its own (tools/benchmarks/run_benchmarks.py),
# with no display of the keeper's (it starts the desktops it needs); PARTS splits a large one into entries
# bench.<program>.<k>of<n>, each running every nth benchmark. A FIGURES program, GoogleTest cases that print
# figures, runs on the keeper's virtual display and session bus, as the display tests do. LOCK is a
# resource lock (desktop_sessions for a whole desktop or chromium), PROCESSORS the cores an entry keeps busy.
function(ct_benchmark_short_run program)
  cmake_parse_arguments(ARG "FIGURES" "PARTS;LOCK;PROCESSORS;TIMEOUT" "" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_dependencies(${program} desktop_session_keeper)
  set_target_properties(${program} PROPERTIES CT_BENCHMARK_SHORT_RUN ON)
  set(keeper $<TARGET_FILE:desktop_session_keeper>)
  set(tests)
  if(ARG_FIGURES)
    add_test(NAME bench.${program} COMMAND ${keeper} --screen 1280x1024 -- $<TARGET_FILE:${program}>)
    list(APPEND tests bench.${program})
  else()
    if(NOT ARG_PARTS)
      set(ARG_PARTS 1)
    endif()
    foreach(part RANGE 1 ${ARG_PARTS})
      set(test_name bench.${program})
      if(ARG_PARTS GREATER 1)
        set(test_name ${test_name}.${part}of${ARG_PARTS})
      endif()
      # A benchmark of no fixed count runs for a millisecond instead of half a second.
      add_test(NAME ${test_name}
               COMMAND Python3::Interpreter -B "${PROJECT_SOURCE_DIR}/tools/benchmarks/run_benchmarks.py"
                       --keeper ${keeper} --program $<TARGET_FILE:${program}> --part ${part}/${ARG_PARTS}
                       -- --benchmark_min_time=0.001)
      list(APPEND tests ${test_name})
    endforeach()
  endif()
  set_tests_properties(${tests} PROPERTIES LABELS benchmark TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT CT_BENCHMARK_SHORT_RUN=1)
  if(ARG_LOCK)
    set_tests_properties(${tests} PROPERTIES RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_PROCESSORS)
    set_tests_properties(${tests} PROPERTIES PROCESSORS ${ARG_PROCESSORS})
  endif()
endfunction()

# ct_require_benchmark_short_runs(<programs that measure nothing themselves...>): configuring fails when a
# program of the directory has no short run, so that a new benchmark cannot be left out of the suite; the
# programs named (the verdicts, the baselines a benchmark starts) are left out on purpose.
function(ct_require_benchmark_short_runs)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND NOT target IN_LIST ARGN)
      get_target_property(short_run ${target} CT_BENCHMARK_SHORT_RUN)
      if(NOT short_run)
        message(FATAL_ERROR "${target} has no short run in the suite: declare it with ct_benchmark_short_run "
                            "(cmake/BenchmarkShortRuns.cmake)")
      endif()
    endif()
  endforeach()
endfunction()
