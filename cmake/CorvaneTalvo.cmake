include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/BuildPaths.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/RelocatableUnity.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PackagedHelpers.cmake)

# Shared build rules: every library directory is one target, its *_test.cpp files one test program.

set(CT_COMMON_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)

add_library(ct_options INTERFACE)
target_compile_options(ct_options INTERFACE ${CT_COMMON_WARNINGS})
# The programs are threaded. Every file compiles as RE2's users must (-pthread defines _REENTRANT), so that
# all of them can share one precompiled header.
target_compile_options(ct_options INTERFACE -pthread)
target_link_options(ct_options INTERFACE -pthread)
target_include_directories(ct_options INTERFACE ${PROJECT_SOURCE_DIR})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # g++ 12 reports false -Wrestrict positives inside std::string concatenation and, at -O2 and above,
  # false -Wstringop-overflow, -Wstringop-overread and -Warray-bounds positives there too (and in
  # std::vector growth and moves of std::expected),
  # and false -Wmaybe-uninitialized positives when moving std::variant values. The sanitizer build
  # checks bounds for real.
  target_compile_options(ct_options INTERFACE -Wno-restrict
                         "$<$<NOT:$<CONFIG:Debug>>:-Wno-maybe-uninitialized;-Wno-stringop-overflow;-Wno-stringop-overread;-Wno-array-bounds>")
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ collects its garbage first when its heap has grown past twice this floor (128 MiB by default),
  # then at every doubling. A unity batch of tests allocates 1 to 2.5 GiB, and the early collections
  # cost about a tenth of its compile time; from a 512 MiB floor the first collection comes at 1 GiB.
  target_compile_options(ct_options INTERFACE --param=ggc-min-heapsize=524288)
endif()
if(CT_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ warns about a type with linkage holding a file-local type only outside the main file; in a unity
  # batch every source is outside it (a coroutine's frame holding a file-local helper, for one).
  target_compile_options(ct_options INTERFACE -Wno-subobject-linkage)
endif()
if(CT_WARNINGS_AS_ERRORS)
  target_compile_options(ct_options INTERFACE -Werror)
endif()
if(CT_SANITIZE)
  target_compile_options(ct_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(ct_options INTERFACE -fsanitize=address,undefined)
endif()
# A test program linked statically carries its own copy of every library it reaches: the debug tree was
# mostly copies of the same libraries (12-17 GB, the sanitized one 48 GB), and each link wrote them all
# again. Test builds make the libraries shared, each linked once into one folder that every program finds
# through its run path (the debug tree is 3.8 GB); release builds (the package, the benchmarks) and fuzz
# targets stay static. Everything is position-independent, so that libraries and programs still share
# the precompiled headers.
if(CT_SANITIZE OR (CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT CT_FUZZ))
  set(CT_LIBRARY_TYPE SHARED)
  target_compile_options(ct_options INTERFACE -fPIC)
  # A library calls its own functions directly, not through symbols the loader looks up across every
  # library of the program: each test is a process of its own, and a tenth of its time went on that.
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-Bsymbolic-functions")
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")
else()
  set(CT_LIBRARY_TYPE STATIC)
endif()

# Precompiled headers: the standard library headers most sources include, and GoogleTest for the test
# programs, each set parsed once by a target of its own and reused by every library or test program (their
# flags differ only in definitions these headers never read). Project headers stay out, so a source still
# has to include what it uses.
set(CT_PCH_STANDARD_HEADERS <algorithm> <array> <chrono> <cstddef> <cstdint> <expected> <filesystem>
    <functional> <map> <memory> <optional> <span> <string> <string_view> <utility> <variant> <vector>)
if(CT_PRECOMPILED_HEADERS)
  file(WRITE "${CMAKE_BINARY_DIR}/ct_pch.cpp" "// Only carries the precompiled headers.\n")
  add_library(ct_pch_library OBJECT "${CMAKE_BINARY_DIR}/ct_pch.cpp")
  target_link_libraries(ct_pch_library PRIVATE ct_options)
  target_precompile_headers(ct_pch_library PRIVATE ${CT_PCH_STANDARD_HEADERS})
  add_library(ct_pch_tests OBJECT "${CMAKE_BINARY_DIR}/ct_pch.cpp")
  target_link_libraries(ct_pch_tests PRIVATE ct_options GTest::gtest GTest::gmock)
  target_precompile_headers(ct_pch_tests PRIVATE ${CT_PCH_STANDARD_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
endif()

# ct_precompiled_headers(<target> <pch target>): <target> reuses the headers <pch target> precompiled.
function(ct_precompiled_headers target pch_target)
  if(CT_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${pch_target})
  endif()
endfunction()

# ct_library(<name> SOURCES <files...> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
function(ct_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} ${CT_LIBRARY_TYPE} ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ct_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  ct_precompiled_headers(${name} ct_pch_library)
  if(CT_LIBRARY_TYPE STREQUAL "SHARED")
    # Once the directory has given the library all its links (a deferred call reads its arguments when it
    # runs, so the name goes in as text).
    cmake_language(EVAL CODE "cmake_language(DEFER CALL ct_link_as_if_static [[${name}]])")
  endif()
endfunction()

# ct_link_as_if_static(<library>): whatever links the shared <library> also links what it links privately,
# as it would a static one, so that every program's link line is the one the static build has (some
# programs and libraries use what a library they link links privately).
function(ct_link_as_if_static library)
  get_target_property(links ${library} LINK_LIBRARIES)
  foreach(link IN LISTS links)
    # Markers of links given from another directory.
    if(NOT link MATCHES "^::@")
      target_link_libraries(${library} INTERFACE "$<LINK_ONLY:${link}>")
    endif()
  endforeach()
endfunction()

# ct_embed_text(<output .cpp> HEADER <include path> NAMESPACE <namespace> FUNCTION <name> SOURCES <files...>):
# generates <output .cpp>, defining `std::string_view <namespace>::<name>()` (declared in HEADER) that returns
# the sources joined in order, so a program carries its scripts and reads nothing from disk at run time.
set(CT_EMBED_TEXT_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed_text.cmake")
function(ct_embed_text output)
  cmake_parse_arguments(ARG "" "HEADER;NAMESPACE;FUNCTION" "SOURCES" ${ARGN})
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${output}" "-DSOURCES=${ARG_SOURCES}" "-DHEADER=${ARG_HEADER}"
            "-DNAMESPACE=${ARG_NAMESPACE}" "-DFUNCTION=${ARG_FUNCTION}" -P "${CT_EMBED_TEXT_SCRIPT}"
    DEPENDS ${ARG_SOURCES} "${CT_EMBED_TEXT_SCRIPT}"
    COMMENT "Compiling in ${ARG_NAMESPACE}::${ARG_FUNCTION}"
    VERBATIM)
endfunction()

# ct_test_program(<program> [OWN_PCH] [SERIAL] [SECRET_SERVICE]): one test program for a whole area. Called in
# the area's top CMakeLists.txt before its sub-folders are added; the tests of every library below it then join
# this program instead of each forming a program of its own, so the templates, GoogleTest and Asio code all of
# them use are compiled once per unity batch instead of once per library. The program's name stays in
# CT_TEST_PROGRAM for the sub-folders that give it definitions or dependencies.
# A test file that includes platform/keychain/private_secret_service.hpp makes its program re-execute itself
# under a private Secret Service for every test; with SECRET_SERVICE such files form a second program,
# <program>_secret_service (same test names, the first program's definitions and libraries), so the area's
# other tests do not each start one.
function(ct_test_program program)
  cmake_parse_arguments(ARG "OWN_PCH;SERIAL;SECRET_SERVICE" "" "" ${ARGN})
  ct_test_executable(${program} ${program} "${ARG_SERIAL}" "${ARG_OWN_PCH}")
  if(ARG_SECRET_SERVICE)
    ct_test_executable(${program}_secret_service ${program} "${ARG_SERIAL}" "${ARG_OWN_PCH}")
    # What sub-folders give the area's program (definitions, libraries, the stand-in programs its tests
    # start) serves the second too.
    target_compile_definitions(${program}_secret_service PRIVATE $<TARGET_PROPERTY:${program},COMPILE_DEFINITIONS>)
    target_link_libraries(${program}_secret_service PRIVATE $<TARGET_PROPERTY:${program},LINK_LIBRARIES>)
    add_dependencies(${program}_secret_service ${program})
  endif()
  set(CT_TEST_PROGRAM ${program} PARENT_SCOPE)
endfunction()

# ct_test_executable(<program> <prefix> <serial> <own pch>): a GoogleTest program without sources yet; each
# of its tests is a CTest test named <prefix>.<suite>.<test>. A true <serial> runs them with no other test
# beside them; a true <own pch> leaves the precompiled headers to the caller.
function(ct_test_executable program prefix serial own_pch)
  add_executable(${program})
  set_property(GLOBAL APPEND PROPERTY CT_TEST_PROGRAMS ${program})
  target_link_libraries(${program} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT own_pch)
    ct_precompiled_headers(${program} ct_pch_tests)
  endif()
  set(properties)
  if(serial)
    set(properties PROPERTIES RUN_SERIAL TRUE)
  endif()
  # Listing the tests starts the program; on a loaded machine that can take longer than the default 5 s.
  gtest_discover_tests(${program} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX "${prefix}." ${properties})
endfunction()

# ct_test_lock(<program> <test name regex> <lock>): the program's tests whose names match run one at a
# time with every other test holding <lock> (a fixed port, for one). The names are known only once the
# program lists its tests, so the lock is set by a script ctest runs after that listing; call it in the
# directory that declared the program.
function(ct_test_lock program pattern lock)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${program}_${lock}_lock.cmake")
  file(WRITE "${script}" "foreach(test IN LISTS ${program}_TESTS ${program}_secret_service_TESTS)
  if(test MATCHES [=[${pattern}]=])
    set_tests_properties(\"\${test}\" PROPERTIES RESOURCE_LOCK ${lock})
  endif()
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# ct_test_environment(<program> <NAME=value...>): every test of the program runs with these variables. Like
# the lock above, they are set by a script ctest runs once the program has listed its tests.
function(ct_test_environment program)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${program}_environment.cmake")
  file(WRITE "${script}" "foreach(test IN LISTS ${program}_TESTS ${program}_secret_service_TESTS)
  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT [=[${ARGN}]=])
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# ct_tests(<library> <test sources...> [DEPS <extra targets...>] [OWN_PCH] [SERIAL]): the tests of a library.
# Inside an area with a test program (ct_test_program) they join it; otherwise, and always when SERIAL
# (tests that scan every process of the user, for one) or OWN_PCH, they form program <library>_tests.
function(ct_tests library)
  cmake_parse_arguments(ARG "OWN_PCH;SERIAL" "" "DEPS" ${ARGN})
  list(TRANSFORM ARG_UNPARSED_ARGUMENTS PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" REGEX "^[^/]")
  if(NOT CT_TEST_PROGRAM OR ARG_SERIAL OR ARG_OWN_PCH)
    ct_test_executable(${library}_tests ${library} "${ARG_SERIAL}" "${ARG_OWN_PCH}")
    target_sources(${library}_tests PRIVATE ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${library}_tests PRIVATE ${library} ${ARG_DEPS})
    return()
  endif()
  set(plain_sources)
  set(secret_service_sources)
  foreach(source IN LISTS ARG_UNPARSED_ARGUMENTS)
    file(STRINGS "${source}" includes_it REGEX "#include \"platform/keychain/private_secret_service.hpp\"")
    if(includes_it)
      list(APPEND secret_service_sources "${source}")
    else()
      list(APPEND plain_sources "${source}")
    endif()
  endforeach()
  # The second program links what the first does.
  target_sources(${CT_TEST_PROGRAM} PRIVATE ${plain_sources})
  target_link_libraries(${CT_TEST_PROGRAM} PRIVATE ${library} ${ARG_DEPS})
  if(secret_service_sources)
    if(NOT TARGET ${CT_TEST_PROGRAM}_secret_service)
      message(FATAL_ERROR "${secret_service_sources} run under a private Secret Service: declare "
                          "ct_test_program(${CT_TEST_PROGRAM} SECRET_SERVICE)")
    endif()
    target_sources(${CT_TEST_PROGRAM}_secret_service PRIVATE ${secret_service_sources})
  endif()
endfunction()

# ct_directory(<name> [DEPS <targets...>] [PRIVATE_DEPS <targets...>] [TEST_DEPS <targets...>] [SERIAL_TESTS]):
# the *.cpp files of the directory and its sub-folders form library <name>; its *_test.cpp files form the
# test program. A sub-folder with a CMakeLists.txt of its own is another target and is left out.
function(ct_directory name)
  cmake_parse_arguments(ARG "SERIAL_TESTS" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(nested_list IN LISTS nested_lists)
    get_filename_component(nested_dir "${nested_list}" DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${nested_dir}/")
  endforeach()
  set(tests ${sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  if(sources)
    ct_library(${name} SOURCES ${sources} DEPS ${ARG_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
  else()
    # A directory of headers only.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ct_options ${ARG_DEPS})
  endif()
  if(tests)
    set(serial)
    if(ARG_SERIAL_TESTS)
      set(serial SERIAL)
    endif()
    ct_tests(${name} ${tests} DEPS ${ARG_TEST_DEPS} ${serial})
  endif()
endfunction()

# ct_record_whole_leak_stacks(<test>): for a test that opens GTK's file chooser, in its own process or in a
# program it starts (which takes the test's sanitizer settings). The chooser's places start
# libcloudproviders, whose leak tools/sanitizers/lsan.supp names by its library; stacks recorded from frame
# pointers end in GLib's allocator (GLib keeps none) and never reach the library, so such a test records
# whole stacks in the sanitized build. Twelve frames reach the libraries the file names; a deeper unwind
# at every allocation slowed the packaged application past the pace its desktop tests keep.
function(ct_record_whole_leak_stacks test_name)
  if(CT_SANITIZE)
    set_property(TEST ${test_name} APPEND PROPERTY ENVIRONMENT_MODIFICATION
                 "ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0:malloc_context_size=12")
  endif()
endfunction()

# ct_gtest_suites_filter(<variable> <sources...>): a GoogleTest filter for the suites the sources declare,
# parameterised and typed ones included; empty when they declare none (helpers).
function(ct_gtest_suites_filter variable)
  set(patterns)
  foreach(source IN LISTS ARGN)
    file(STRINGS "${source}" declarations REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t]*[A-Za-z_0-9]+")
    foreach(declaration IN LISTS declarations)
      string(REGEX MATCH "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t]*([A-Za-z_0-9]+)" declared "${declaration}")
      set(suite "${CMAKE_MATCH_2}")
      if(CMAKE_MATCH_1 STREQUAL "TEST_P")
        list(APPEND patterns "*/${suite}.*")
      elseif(CMAKE_MATCH_1 STREQUAL "TYPED_TEST")
        list(APPEND patterns "${suite}/*")
      elseif(CMAKE_MATCH_1 STREQUAL "TYPED_TEST_P")
        list(APPEND patterns "*/${suite}/*")
      else()
        list(APPEND patterns "${suite}.*")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES patterns)
  list(JOIN patterns ":" filter)
  set(${variable} "${filter}" PARENT_SCOPE)
endfunction()

# ct_display_program_sources(<program> <sources...>): the display program gets these sources from one more
# entry. From the second such entry on the program is shared (CT_DISPLAY_PROGRAM_SHARED), and its sources
# configure again when they change, so that each entry's suites stay those its files declare.
function(ct_display_program_sources program)
  get_property(earlier GLOBAL PROPERTY CT_DISPLAY_PROGRAM_SOURCES_${program})
  set_property(GLOBAL APPEND PROPERTY CT_DISPLAY_PROGRAM_SOURCES_${program} ${ARGN})
  if(earlier)
    set_target_properties(${program} PROPERTIES CT_DISPLAY_PROGRAM_SHARED ON)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${earlier} ${ARGN})
  endif()
endfunction()

# ct_display_tests(<test name> PROGRAM <target> SOURCES <files...> [DEPS <targets...>] [FILTER <gtest filter>]
#                  [BUILD_PATHS <NAME=path...>] [DEPENDS <targets...>] [TIMEOUT <s>] [ENVIRONMENT <K=V...>]
#                  [LABELS <labels...>] [SERVICE_DIRECTORIES <folders...>] [ACCESSIBILITY_BUS]): tests that need
# a display. They run as one CTest entry, labelled gtk, under a virtual X server with a private session bus
# (and the accessibility bus on it with ACCESSIBILITY_BUS, for tests that read our windows as a screen
# reader does), so they neither need nor touch the desktop of whoever runs the tests; the bus starts services only from the
# service files of SERVICE_DIRECTORIES, never the machine's; the session's keeper (platform/desktop/testing/keeper) runs the program and ends
# the servers, and whatever the program left behind, however the program ends. BUILD_PATHS go to ct_build_paths(); DEPENDS are built first (stand-in programs,
# the page). Several entries can share one program, also from several directories (each names its sources
# and runs the suites they declare; FILTER picks other tests, an entry without sources runs those of the
# entry before it), so that an area's display tests compile and link once while their entries still run
# side by side, each under a desktop of its own.
function(ct_display_tests test_name)
  # A keyword it does not know would be taken as a value of the one before it, silently.
  if("DEFINITIONS" IN_LIST ARGN)
    message(FATAL_ERROR "ct_display_tests(${test_name}): give paths with BUILD_PATHS, other definitions with "
                        "target_compile_definitions on the program")
  endif()
  cmake_parse_arguments(ARG "ACCESSIBILITY_BUS" "PROGRAM;TIMEOUT;FILTER" "SOURCES;DEPS;BUILD_PATHS;DEPENDS;ENVIRONMENT;LABELS;SERVICE_DIRECTORIES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  list(TRANSFORM ARG_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" REGEX "^[^/]")
  if(NOT TARGET ${ARG_PROGRAM})
    add_executable(${ARG_PROGRAM})
    set_property(GLOBAL APPEND PROPERTY CT_TEST_PROGRAMS ${ARG_PROGRAM})
    target_link_libraries(${ARG_PROGRAM} PRIVATE GTest::gtest GTest::gtest_main)
    ct_precompiled_headers(${ARG_PROGRAM} ct_pch_tests)
  endif()
  target_sources(${ARG_PROGRAM} PRIVATE ${ARG_SOURCES})
  target_link_libraries(${ARG_PROGRAM} PRIVATE ${ARG_DEPS})
  ct_build_paths(${ARG_BUILD_PATHS})
  if(ARG_DEPENDS)
    add_dependencies(${ARG_PROGRAM} ${ARG_DEPENDS})
  endif()
  # An entry without a filter runs its program's tests, or, once entries with other sources share the
  # program, the suites its own sources declare (less those a filter of exclusions only, "-Suite.*",
  # names); one without sources runs what the directory's entry before it runs.
  if(ARG_SOURCES)
    ct_gtest_suites_filter(suites ${ARG_SOURCES})
    set_property(DIRECTORY PROPERTY CT_DISPLAY_TESTS_SUITES_${ARG_PROGRAM} "${suites}")
    ct_display_program_sources(${ARG_PROGRAM} ${ARG_SOURCES})
  else()
    get_property(suites DIRECTORY PROPERTY CT_DISPLAY_TESTS_SUITES_${ARG_PROGRAM})
  endif()
  set(filter)
  if(ARG_FILTER AND NOT ARG_FILTER MATCHES "^-")
    set(filter "--gtest_filter=${ARG_FILTER}")
  elseif(suites)
    set(shared "$<BOOL:$<TARGET_PROPERTY:${ARG_PROGRAM},CT_DISPLAY_PROGRAM_SHARED>>")
    set(filter "--gtest_filter=$<IF:${shared},${suites},*>${ARG_FILTER}")
  elseif(ARG_SOURCES)
    message(FATAL_ERROR "ct_display_tests(${test_name}): no test suite is declared in ${ARG_SOURCES}; "
                        "give the entry a FILTER")
  elseif(ARG_FILTER)
    set(filter "--gtest_filter=${ARG_FILTER}")
  endif()
  set(services)
  foreach(directory IN LISTS ARG_SERVICE_DIRECTORIES)
    list(APPEND services --service-directory "${directory}")
  endforeach()
  if(ARG_ACCESSIBILITY_BUS)
    list(APPEND services --accessibility-bus)
  endif()
  add_dependencies(${ARG_PROGRAM} desktop_session_keeper)
  add_test(NAME ${test_name}
           COMMAND $<TARGET_FILE:desktop_session_keeper> --screen 1280x1024 ${services} -- $<TARGET_FILE:${ARG_PROGRAM}>
                   ${filter})
  set(labels gtk ${ARG_LABELS})
  set_tests_properties(${test_name} PROPERTIES LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()

# ct_all_targets(<variable>): every target the folders of the tree declare. Call it after all of them have.
function(ct_all_targets variable)
  set(all)
  set(directories "${PROJECT_SOURCE_DIR}")
  while(directories)
    list(POP_FRONT directories directory)
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${subdirectories})
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all ${targets})
  endwhile()
  set(${variable} ${all} PARENT_SCOPE)
endfunction()

# ct_release_programs(): the target `release_programs`, every target the build makes but the test
# programs: what `./dev bench` runs (benchmarks, figure programs, the package, helpers and stand-ins) with
# the libraries they link. A release build of the test programs takes more compile time than the whole
# debug build, which .ci/run cannot afford on two cores beside it; it builds this instead.
function(ct_release_programs)
  get_property(test_programs GLOBAL PROPERTY CT_TEST_PROGRAMS)
  ct_all_targets(targets)
  set(programs)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT excluded AND NOT target IN_LIST test_programs)
      list(APPEND programs ${target})
    endif()
  endforeach()
  add_custom_target(release_programs)
  add_dependencies(release_programs ${programs})
endfunction()
