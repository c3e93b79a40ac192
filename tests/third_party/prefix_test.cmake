# Where a build folder keeps its third-party parts (cmake -P).
include("${CMAKE_CURRENT_LIST_DIR}/../../third_party/prefix.cmake")
set(cases
  # build folder | arch | prefix
  "/src/build/linux|x86_64|/src/build/third_party/x86_64"
  "/src/build/linux-arm64|aarch64|/src/build/third_party/aarch64"
  "/tmp/run-build|x86_64|/tmp/run-build/third_party/x86_64"
  "/src/out/linux|x86_64|/src/out/linux/third_party/x86_64"
  "/build|x86_64|/build/third_party/x86_64")
set(failed 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 binary_dir)
  list(GET fields 1 arch)
  list(GET fields 2 wanted)
  third_party_default_prefix("${binary_dir}" "${arch}" got)
  if(NOT got STREQUAL wanted)
    message("FAIL ${binary_dir} (${arch}): ${got}, wanted ${wanted}")
    math(EXPR failed "${failed} + 1")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed} cases failed")
endif()
