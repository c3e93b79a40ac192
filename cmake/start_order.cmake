# The order of the Linux program's code and data in its file, for a cold
# start from the medium: an optical drive reads ahead about 128 KiB around
# each page first touched, at a seek each, so what a start runs and reads
# should lie together. Every function and datum gets a section of its own,
# and lld lays out first what a silenced start runs, then what a first
# frame runs, then the 1x pictures, the rest after
# (host/linux/start_order.txt, made by tools/start_order/make_start_order.sh;
# names it lists that a build lacks are skipped).
#
#   include(cmake/start_order.cmake)   before the targets (compile options)
#   start_order_link(TARGET)           for the program and its first-frame twin
#
# Without lld (package lld) the program links with the default linker in
# the compiler's order, and says so once at configure time.
include_guard(GLOBAL)

set(START_ORDER_FILE "${PROJECT_SOURCE_DIR}/host/linux/start_order.txt")
if(NOT WIN32 AND NOT LAUNCHER_SANITIZE)
  add_compile_options(-ffunction-sections -fdata-sections)
  find_program(START_ORDER_LLD NAMES ld.lld)
  if(NOT START_ORDER_LLD)
    message(STATUS "start order: ld.lld not found (package lld): the Linux program is linked in the compiler's order")
  endif()
endif()

function(start_order_link target)
  # The order is profiled on x86-64; other machines' programs keep the
  # default linker (not measured there).
  if(WIN32 OR LAUNCHER_SANITIZE OR NOT START_ORDER_LLD OR NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    return()
  endif()
  target_link_options(${target} PRIVATE -fuse-ld=lld "-Wl,--symbol-ordering-file=${START_ORDER_FILE}"
                      -Wl,--no-warn-symbol-ordering)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${START_ORDER_FILE}")
endfunction()
