# Links a program for glibc 2.17 (RHEL 7, Ubuntu 14.04; the first glibc of
# aarch64) with Debian 12's compiler:
#
# - stand-in libraries made from the list of what 2.17 exports
#   (glibc_floor/glibc-2.17/<arch>.symbols, by glibc_floor/make_standins.py),
#   found before the system's by -L, so the linker can only bind what 2.17 has,
#   in the library 2.17 has it in (dlopen in libdl, pthread_* in libpthread);
# - the bridges in glibc_floor/bridges.cpp for what Debian 12's
#   crt1.o, headers and static GCC runtime ask for beyond that;
# - unused sections dropped (--gc-sections), libraries named only when used
#   (--as-needed), symbols stripped.
#
#   glibc_floor_link(TARGET [MATH_FROM_SDL])
#
# MATH_FROM_SDL: the target links SDL; the few libm functions its code and
# libpng call come from SDL's math (glibc_floor/math_from_sdl.cpp).
#
# glibc_floor/check.py checks the result (CTest linux_glibc_floor).
include_guard(GLOBAL)

option(LAUNCHER_GLIBC_FLOOR "Link the Linux program for glibc 2.17" ON)

function(_glibc_floor_prepare)
  if(TARGET glibc_floor_bridges)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-multiarch OUTPUT_VARIABLE multiarch
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE "-.*" "" arch "${multiarch}")
  if(arch STREQUAL "x86_64")
    set(loader ld-linux-x86-64.so.2)
  elseif(arch STREQUAL "aarch64")
    set(loader ld-linux-aarch64.so.1)
  else()
    message(FATAL_ERROR "glibc floor: no list of glibc 2.17's symbols for '${multiarch}'")
  endif()
  set(symbols "${PROJECT_SOURCE_DIR}/glibc_floor/glibc-2.17/${arch}.symbols")
  set(dir "${CMAKE_BINARY_DIR}/glibc-2.17-standins")
  file(SHA256 "${symbols}" symbols_hash)
  file(SHA256 "${PROJECT_SOURCE_DIR}/glibc_floor/make_standins.py" generator_hash)
  set(key "${symbols_hash}|${generator_hash}|${CMAKE_CXX_COMPILER}|no libm")
  set(stamp "${dir}/standins.key")
  set(current "")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" current)
  endif()
  if(NOT current STREQUAL key)
    file(REMOVE_RECURSE "${dir}")
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    execute_process(COMMAND ${Python3_EXECUTABLE} "${PROJECT_SOURCE_DIR}/glibc_floor/make_standins.py"
                            "${symbols}" "${dir}"
                    OUTPUT_VARIABLE libraries OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "glibc floor: the stand-ins could not be written")
    endif()
    string(REPLACE "\n" ";" libraries "${libraries}")
    foreach(library IN LISTS libraries)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -shared -nostdlib -x assembler "${dir}/${library}.s"
                              -Wl,--version-script=${dir}/${library}.map -Wl,-soname,${library}
                              -o "${dir}/${library}"
                      RESULT_VARIABLE rc ERROR_VARIABLE errors)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "glibc floor: stand-in ${library} did not build: ${errors}")
      endif()
    endforeach()
    # The names -l finds. libc as glibc's own libc.so does it: the shared
    # library, libc_nonshared.a (atexit and friends), the loader as needed.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libc_nonshared.a
                    OUTPUT_VARIABLE nonshared OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(WRITE "${dir}/libc.so"
         "GROUP ( ${dir}/libc.so.6 ${nonshared} AS_NEEDED ( ${dir}/${loader} ) )\n")
    # No libm: -lm finds an empty archive, so nothing binds to libm.so.6 and
    # it is never loaded (0.1 ms of every start); the program takes its math
    # from SDL (glibc_floor/math_from_sdl.cpp).
    file(WRITE "${dir}/libm.so" "INPUT ( ${dir}/libnone.a )\n")
    file(WRITE "${dir}/libnone.a" "!<arch>\n")
    foreach(pair dl:libdl.so.2 pthread:libpthread.so.0 rt:librt.so.1)
      string(REPLACE ":" ";" pair "${pair}")
      list(GET pair 0 short)
      list(GET pair 1 soname)
      file(WRITE "${dir}/lib${short}.so" "INPUT ( ${dir}/${soname} )\n")
    endforeach()
    file(WRITE "${stamp}" "${key}")
  endif()
  set(GLIBC_FLOOR_STANDINS "${dir}" CACHE INTERNAL "")
  add_library(glibc_floor_bridges OBJECT "${PROJECT_SOURCE_DIR}/glibc_floor/bridges.cpp")
  target_compile_options(glibc_floor_bridges PRIVATE -ffunction-sections -fdata-sections)
endfunction()

function(glibc_floor_link target)
  if(NOT LAUNCHER_GLIBC_FLOOR OR LAUNCHER_SANITIZE)
    return()
  endif()
  _glibc_floor_prepare()
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:glibc_floor_bridges>)
  if("MATH_FROM_SDL" IN_LIST ARGN)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/glibc_floor/math_from_sdl.cpp")
  endif()
  target_link_options(${target} PRIVATE
    # Searched before the system's libraries for every -l.
    "-L${GLIBC_FLOOR_STANDINS}"
    # The start-up bridge takes crt1.o's call.
    "-Wl,--wrap=__libc_start_main"
    "-Wl,--as-needed" "-Wl,--gc-sections" "-s")
  # No librt: the one function the program asked of it, clock_gettime, is
  # libc's own since 2.17, and librt would be one more library to map at
  # every start.
  target_link_libraries(${target} PRIVATE m dl pthread)
  # Linked again when the stand-ins are made again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${GLIBC_FLOOR_STANDINS}/standins.key")
endfunction()
