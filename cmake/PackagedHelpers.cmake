# Helper programs that the package carries in Contents/Helpers and its signed manifest lists.

# ct_packaged_trust_anchor(<variable> <namespace>): generates the source of the program's trust anchor, the
# public key of the package's manifest as <namespace>::packagedCodeSigningPublicKey(), from the build's
# signing key (made first when there is none), and puts its path in <variable>.
function(ct_packaged_trust_anchor variable namespace)
  set(source "${CMAKE_CURRENT_BINARY_DIR}/packaged_trust_anchor.cpp")
  add_custom_command(
    OUTPUT "${source}"
    COMMAND stage_runtime_package --public-key-source "${source}"
            --signing-key "${CMAKE_BINARY_DIR}/code-signing/runtime-signing-key"
            --namespace ${namespace} --function packagedCodeSigningPublicKey
    DEPENDS stage_runtime_package
    COMMENT "Writing the trust anchor of ${namespace}"
    VERBATIM)
  set(${variable} "${source}" PARENT_SCOPE)
endfunction()

# ct_stage_helper(<program target> <staging target> <build path name>): copies the program into the staged
# package's Contents/Helpers under its file name, once the package (whose manifest lists the helpers that
# are checked before they run) is staged and again whenever either changes; tests find the copy under
# <build path name>.
function(ct_stage_helper program staging_target build_path_name)
  set(package "${CMAKE_BINARY_DIR}/package/Corvane Talvo")
  get_target_property(file_name ${program} OUTPUT_NAME)
  set(staged "${package}/Contents/Helpers/${file_name}")
  add_custom_command(
    OUTPUT "${staged}"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:${program}>" "${staged}"
    DEPENDS ${program} "${package}/Contents/Info.json"
    COMMENT "Staging ${file_name}"
    VERBATIM)
  add_custom_target(${staging_target} ALL DEPENDS "${staged}")
  add_dependencies(${staging_target} agent_runtime_packaged_runtime)
  ct_build_paths("${build_path_name}=${staged}")
endfunction()
