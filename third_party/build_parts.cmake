# The third-party step (cmake -DPARAMETERS=FILE -P build_parts.cmake), run by
# the build before anything that links a part (third_party/third_party.cmake
# writes FILE at configuration): SDL fetched, patched and built into the
# prefix when the prefix's key differs from FILE's; SDL's notices; the
# decoders copied from the system. Cheap when nothing changed, so it runs on
# every build.
include("${PARAMETERS}")

# A nested build of its own: not the calling make's jobs.
unset(ENV{MAKEFLAGS})
unset(ENV{MFLAGS})
unset(ENV{MAKELEVEL})

set(work "${PREFIX}.work")
file(MAKE_DIRECTORY "${PREFIX}")
# One build at a time makes the prefix (presets may share it).
file(LOCK "${PREFIX}.lock" GUARD PROCESS TIMEOUT 3600)
set(stamp "${PREFIX}/third_party.key")
set(current "")
if(EXISTS "${stamp}")
  file(READ "${stamp}" current)
endif()
if(NOT current STREQUAL KEY OR NOT EXISTS "${PREFIX}/lib/libSDL2.a")
  message(STATUS "third party: building SDL ${SDL_VERSION} into ${PREFIX} (logs in ${work})")
  # The decoders are copied in again below.
  file(REMOVE_RECURSE "${PREFIX}/lib" "${PREFIX}/include" "${stamp}" "${work}")
  execute_process(COMMAND bash "${SOURCE_DIR}/third_party/fetch_sdl_source.sh" "${DOWNLOADS}" "${work}/sdl-src"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "third party: SDL's source could not be fetched")
  endif()
  foreach(patch IN LISTS SDL_PATCHES)
    execute_process(COMMAND patch -p1 -N -s -i "${patch}" WORKING_DIRECTORY "${work}/sdl-src" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "third party: ${patch} does not apply to SDL's source")
    endif()
  endforeach()
  string(REPLACE "|" ";" edit "${SDL_DYNAPI_EDIT}")
  list(GET edit 0 from_text)
  list(GET edit 1 to_text)
  file(READ "${work}/sdl-src/src/dynapi/SDL_dynapi.h" dynapi)
  string(FIND "${dynapi}" "${from_text}" at)
  if(at LESS 0)
    message(FATAL_ERROR "third party: SDL_dynapi.h has no line '${from_text}' to turn the dynamic API off")
  endif()
  string(REPLACE "${from_text}" "${to_text}" dynapi "${dynapi}")
  file(WRITE "${work}/sdl-src/src/dynapi/SDL_dynapi.h" "${dynapi}")
  set(cross "")
  if(TOOLCHAIN_FILE)
    set(cross "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${work}/sdl-src" -B "${work}/sdl-build" -G "Unix Makefiles"
            ${cross} -DCMAKE_BUILD_TYPE=MinSizeRel "-DCMAKE_C_FLAGS=${SDL_C_FLAGS}"
            "-DCMAKE_INSTALL_PREFIX=${PREFIX}" -DCMAKE_INSTALL_LIBDIR=lib ${SDL_OPTIONS}
    OUTPUT_FILE "${work}/sdl-configure.log" ERROR_FILE "${work}/sdl-configure.log"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "third party: SDL's configuration failed, see ${work}/sdl-configure.log")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${work}/sdl-build" -j2
                  OUTPUT_FILE "${work}/sdl-build.log" ERROR_FILE "${work}/sdl-build.log"
                  RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --install "${work}/sdl-build" OUTPUT_QUIET RESULT_VARIABLE rc)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "third party: SDL's build failed, see ${work}/sdl-build.log")
  endif()
  file(REMOVE_RECURSE "${work}/sdl-build")
  file(WRITE "${stamp}" "${KEY}")
endif()

# SDL's notices travel with the prefix for the medium's licences
# (tools/medium/licenses.sh), from the source it was built from.
if(NOT EXISTS "${work}/sdl-src/${SDL_COPYRIGHT}")
  message(FATAL_ERROR "third party: SDL's source has no ${SDL_COPYRIGHT} (remove ${stamp} to fetch it again)")
endif()
file(MAKE_DIRECTORY "${PREFIX}/licenses")
file(COPY_FILE "${work}/sdl-src/${SDL_COPYRIGHT}" "${PREFIX}/licenses/${SDL_LICENCE_FILE}" ONLY_IF_DIFFERENT)

# The decoders, Debian's static libraries, copied from the system (they change
# only with their packages, whose versions the configuration checked).
file(MAKE_DIRECTORY "${PREFIX}/lib" "${PREFIX}/include/decoders")
foreach(row IN LISTS DECODERS)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 5 library)
  list(GET fields 6 headers)
  string(REPLACE "%m" "${MULTIARCH}" headers "${headers}")
  set(from "/usr/lib/${MULTIARCH}/${library}")
  if(NOT EXISTS "${from}")
    message(FATAL_ERROR "third party: ${from} is missing")
  endif()
  file(COPY_FILE "${from}" "${PREFIX}/lib/${library}" ONLY_IF_DIFFERENT)
  string(REPLACE "," ";" headers "${headers}")
  foreach(header IN LISTS headers)
    get_filename_component(name "${header}" NAME)
    file(COPY_FILE "/usr/include/${header}" "${PREFIX}/include/decoders/${name}" ONLY_IF_DIFFERENT)
  endforeach()
endforeach()
file(LOCK "${PREFIX}.lock" RELEASE)
