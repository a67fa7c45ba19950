# ct_link_sanitized_start(): in a sanitized build, links foundation/sanitized_start into every program of
# the tree (each executable target of every folder), so the leak check passes over what shared libraries
# allocate while they load in every program under test, not in the packaged application alone: GLib's
# first quark table, made as GLib loads and dropped at the 2049th quark, which a process that loads a
# desktop's GIO modules (gvfs) reaches. Called once, after every folder has declared its targets.
function(ct_link_sanitized_start)
  if(NOT CT_SANITIZE)
    return()
  endif()
  ct_all_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(linked ${target} LINK_LIBRARIES)
    if(type STREQUAL "EXECUTABLE" AND NOT "sanitizer_library_start_allocations" IN_LIST linked)
      # The property itself, not target_link_libraries, whose keyword and plain forms do not mix.
      set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARIES sanitizer_library_start_allocations)
    endif()
  endforeach()
endfunction()
