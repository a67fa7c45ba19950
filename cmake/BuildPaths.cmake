# Paths of the checkout stay out of compile definitions: a definition holding one made every checkout
# compile its target anew instead of taking the objects from the compiler cache. The files tests and
# their helper programs use at run time (stand-in programs, fixtures, the staged package) are written
# instead to ct_build_paths.txt at the top of the build tree, one NAME=path a line, and read with
# foundation::testing::buildPath("NAME") (foundation/testing/build_paths.hpp).

# ct_build_paths(<NAME=path>...): adds the paths to the file; a path may be a generator expression
# ($<TARGET_FILE:...>). A name given twice must name the same path.
function(ct_build_paths)
  set_property(GLOBAL APPEND PROPERTY CT_BUILD_PATHS ${ARGN})
endfunction()

function(ct_write_build_paths)
  get_property(entries GLOBAL PROPERTY CT_BUILD_PATHS)
  list(REMOVE_DUPLICATES entries)
  set(names)
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "^[A-Z][A-Z0-9_]*=" name "${entry}")
    if(NOT name)
      message(FATAL_ERROR "ct_build_paths(${entry}): give NAME=path, the name in capitals")
    endif()
    if(name IN_LIST names)
      message(FATAL_ERROR "ct_build_paths: ${name} is given two different paths; give each name one path")
    endif()
    list(APPEND names "${name}")
  endforeach()
  list(JOIN entries "\n" content)
  file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/ct_build_paths.txt" CONTENT "${content}\n")
endfunction()

# ct_fail_on_path_definitions(<where> <definitions...>): fails the configuration when one of the compile
# definitions holds a path of the source or build tree, or a generator expression that gives one.
function(ct_fail_on_path_definitions where)
  foreach(definition IN LISTS ARGN)
    string(FIND "${definition}" "${PROJECT_SOURCE_DIR}/" in_sources)
    string(FIND "${definition}" "${PROJECT_BINARY_DIR}/" in_build)
    if(in_sources GREATER -1 OR in_build GREATER -1 OR definition MATCHES "\\$<TARGET_[A-Z_]*(FILE|DIR)")
      message(FATAL_ERROR "${where}: the compile definition ${definition} holds a path of the checkout, so no "
                          "other checkout takes its objects from the compiler cache. Give the path with "
                          "ct_build_paths() and read it with foundation::testing::buildPath().")
    endif()
  endforeach()
endfunction()

# Checks the definitions of <directory>, its targets and their sources, and of every directory below it.
function(ct_check_definitions_hold_no_paths directory)
  get_property(definitions DIRECTORY "${directory}" PROPERTY COMPILE_DEFINITIONS)
  ct_fail_on_path_definitions("${directory}" ${definitions})
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    foreach(property COMPILE_DEFINITIONS INTERFACE_COMPILE_DEFINITIONS)
      get_target_property(definitions ${target} ${property})
      if(definitions)
        ct_fail_on_path_definitions(${target} ${definitions})
      endif()
    endforeach()
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(sources ${target} SOURCES)
      foreach(source IN LISTS sources)
        if(NOT source MATCHES "^\\$<")
          get_source_file_property(definitions "${source}" TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
          if(definitions)
            ct_fail_on_path_definitions("${target}: ${source}" ${definitions})
          endif()
        endif()
      endforeach()
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    ct_check_definitions_hold_no_paths("${subdirectory}")
  endforeach()
endfunction()

function(ct_finish_build_paths)
  ct_write_build_paths()
  ct_check_definitions_hold_no_paths("${PROJECT_SOURCE_DIR}")
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL ct_finish_build_paths)
