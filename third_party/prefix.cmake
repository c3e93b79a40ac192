# third_party_default_prefix(BINARY_DIR ARCH OUT): where a build folder keeps
# its third-party parts. A build folder inside a folder named "build" (the
# presets' build/<preset>) shares that folder's build/third_party/<arch>, so
# the presets of one machine build SDL once; any other build folder keeps its
# own, <build>/third_party/<arch>.
function(third_party_default_prefix binary_dir arch out)
  get_filename_component(root "${binary_dir}" DIRECTORY)
  get_filename_component(root_name "${root}" NAME)
  if(root_name STREQUAL "build")
    set(${out} "${root}/third_party/${arch}" PARENT_SCOPE)
  else()
    set(${out} "${binary_dir}/third_party/${arch}" PARENT_SCOPE)
  endif()
endfunction()
