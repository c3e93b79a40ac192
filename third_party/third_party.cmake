# What the Linux program links in, so that it needs nothing but glibc:
#
# - SDL 2.26.5, built here from Debian 12's source package, static, with its
#   window systems (X11 and its extensions, Wayland, xkbcommon, libdecor,
#   cursors, EGL/GL) opened with dlopen when a window is made, and without
#   audio, joysticks, haptics, sensors, HID, power, D-Bus, IBus or Fcitx;
# - the picture decoders, Debian 12's own static libraries: libjpeg-turbo,
#   libpng with zlib, giflib.
#
# Which parts, of which versions, with which sums and licences:
# third_party/parts.txt, the one list of them. All of it goes into one prefix
# per machine, THIRD_PARTY_PREFIX, in the build folder (build/<preset> share
# build/third_party/<arch>; any other build folder has <build>/third_party/<arch>),
# and is built again only when the sources, the options or the compiler
# change (the key in <prefix>/third_party.key). The configuration only
# checks and writes down what the parts are; the build makes them, as its
# first step (third_party/build_parts.cmake, target third_party_parts).
# A cross build (CMAKE_TOOLCHAIN_FILE) passes its toolchain file to SDL's
# build and takes the decoders of the target's Debian architecture.
#
# Defines the imported targets third_party::sdl2, third_party::jpeg,
# third_party::png, third_party::zlib, third_party::gif and the variables
# THIRD_PARTY_ARCH (x86_64 | aarch64) and THIRD_PARTY_MULTIARCH (the Debian
# triplet, e.g. x86_64-linux-gnu).
include_guard(GLOBAL)

# The parts, their versions, sums and licences: third_party/parts.txt, one a
# line (its header says what each field is).
set(THIRD_PARTY_MANIFEST "${PROJECT_SOURCE_DIR}/third_party/parts.txt")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${THIRD_PARTY_MANIFEST}")
file(STRINGS "${THIRD_PARTY_MANIFEST}" _tp_rows REGEX "^[^#]")
set(_tp_decoders "")
foreach(_tp_row IN LISTS _tp_rows)
  string(REPLACE "|" ";" _tp_fields "${_tp_row}")
  list(LENGTH _tp_fields _tp_count)
  if(NOT _tp_count EQUAL 12)
    message(FATAL_ERROR "third party: ${THIRD_PARTY_MANIFEST}: 12 fields wanted, ${_tp_count} in: ${_tp_row}")
  endif()
  list(GET _tp_fields 0 _tp_name)
  list(GET _tp_fields 2 _tp_kind)
  if(_tp_kind STREQUAL "source" AND _tp_name STREQUAL "SDL2")
    set(_tp_sdl_row "${_tp_fields}")
  elseif(_tp_kind STREQUAL "static")
    list(APPEND _tp_decoders "${_tp_row}")
  endif()
endforeach()
if(NOT _tp_sdl_row OR NOT _tp_decoders)
  message(FATAL_ERROR "third party: ${THIRD_PARTY_MANIFEST} names no SDL2 source or no static library")
endif()
# Seen from every directory, whichever includes this file first.
set(THIRD_PARTY_STATIC_PARTS "${_tp_decoders}" CACHE INTERNAL "")

list(GET _tp_sdl_row 1 _tp_sdl_version)
set(THIRD_PARTY_SDL_VERSION "${_tp_sdl_version}" CACHE INTERNAL "")
list(GET _tp_sdl_row 3 _tp_sdl_debian)
list(GET _tp_sdl_row 4 _tp_sdl_hashes)
list(GET _tp_sdl_row 9 _tp_sdl_copyright)
list(GET _tp_sdl_row 8 _tp_sdl_licence_file)
list(GET _tp_sdl_row 7 _tp_sdl_spdx)
set(THIRD_PARTY_SDL_SPDX "${_tp_sdl_spdx}" CACHE INTERNAL "")
string(REGEX REPLACE "^[^=]*=" "" _tp_sdl_debian_version "${_tp_sdl_debian}")
set(THIRD_PARTY_SDL_DEBIAN_VERSION "${_tp_sdl_debian_version}" CACHE INTERNAL "")
string(REGEX REPLACE "=.*" "" _tp_sdl_debian_package "${_tp_sdl_debian}")
set(THIRD_PARTY_SDL_DEBIAN_PACKAGE "${_tp_sdl_debian_package}" CACHE INTERNAL "")
# The sums of the source package's two files, as its .dsc lists them.
string(REGEX REPLACE "[^,=]*=" "" THIRD_PARTY_SDL_SOURCE_KEY "${_tp_sdl_hashes}")
string(REPLACE "," ";" THIRD_PARTY_SDL_SOURCE_KEY "${THIRD_PARTY_SDL_SOURCE_KEY}")
# This project's own changes to SDL's source (third_party/sdl-patches),
# applied in name order over Debian's; their text is part of the source.
file(GLOB _tp_sdl_patches "${PROJECT_SOURCE_DIR}/third_party/sdl-patches/*.patch")
list(SORT _tp_sdl_patches)
foreach(_tp_patch IN LISTS _tp_sdl_patches)
  file(SHA256 "${_tp_patch}" _tp_patch_sum)
  string(APPEND THIRD_PARTY_SDL_SOURCE_KEY ";${_tp_patch_sum}")
endforeach()

# The Debian triplet of the machine the program is for: from the compiler,
# so that a cross compiler names its own.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-multiarch OUTPUT_VARIABLE THIRD_PARTY_MULTIARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _tp_rc)
if(NOT _tp_rc EQUAL 0 OR THIRD_PARTY_MULTIARCH STREQUAL "")
  message(FATAL_ERROR "third party: ${CMAKE_CXX_COMPILER} -print-multiarch gave no triplet")
endif()
string(REGEX REPLACE "-.*" "" THIRD_PARTY_ARCH "${THIRD_PARTY_MULTIARCH}")
# Seen from every directory, whichever includes this file first.
set(THIRD_PARTY_MULTIARCH "${THIRD_PARTY_MULTIARCH}" CACHE INTERNAL "")
set(THIRD_PARTY_ARCH "${THIRD_PARTY_ARCH}" CACHE INTERNAL "")
if(THIRD_PARTY_ARCH STREQUAL "x86_64")
  set(_tp_debian_arch amd64)
elseif(THIRD_PARTY_ARCH STREQUAL "aarch64")
  set(_tp_debian_arch arm64)
else()
  message(FATAL_ERROR "third party: no build for ${THIRD_PARTY_MULTIARCH}")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/prefix.cmake")
third_party_default_prefix("${CMAKE_BINARY_DIR}" "${THIRD_PARTY_ARCH}" _tp_default_prefix)
set(THIRD_PARTY_PREFIX "${_tp_default_prefix}" CACHE PATH
    "Where SDL and the picture decoders are built and kept, one prefix per machine")
set(_tp_work "${THIRD_PARTY_PREFIX}.work")
# Beside the prefix, so that every prefix of one build root shares them.
get_filename_component(_tp_downloads "${THIRD_PARTY_PREFIX}" DIRECTORY)
set(_tp_downloads "${_tp_downloads}/downloads")

# SDL's options: the video subsystem with X11 and Wayland loaded at run time,
# the software renderer for X11 and the GL/GLES renderers SDL's Wayland
# window needs for its frames (EGL and GL are dlopen'ed too); nothing else.
set(_tp_sdl_options
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON -DSDL2_DISABLE_UNINSTALL=ON
    -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF
    -DSDL_LOCALE=OFF -DSDL_MISC=OFF
    -DSDL_DBUS=OFF -DSDL_IBUS=OFF -DSDL_LIBSAMPLERATE=OFF -DSDL_RPATH=OFF -DSDL_CCACHE=OFF
    -DSDL_X11=ON -DSDL_X11_SHARED=ON -DSDL_WAYLAND=ON -DSDL_WAYLAND_SHARED=ON
    -DSDL_WAYLAND_LIBDECOR=ON -DSDL_WAYLAND_LIBDECOR_SHARED=ON -DSDL_WAYLAND_QT_TOUCH=OFF
    -DSDL_KMSDRM=OFF -DSDL_RPI=OFF -DSDL_VIVANTE=OFF -DSDL_DIRECTFB=OFF -DSDL_VULKAN=OFF
    -DSDL_OPENGL=ON -DSDL_OPENGLES=ON -DSDL_OFFSCREEN=ON -DSDL_DUMMYVIDEO=ON
    -DSDL_RENDER=ON -DSDL_VIDEO=ON -DSDL_EVENTS=ON
    # SDL's own math (src/libm) rather than libm's: libm.so.6 is a library of
    # its own to map and relocate before main, 0.1 ms of every start here.
    -DHAVE_LIBM=OFF
    # --- X11 extensions the window never uses, each a library opened and
    # round trips at every start (SDL_Init): XInput2 (raw and touch input
    # on the root window: every pointer move on the screen would wake the
    # launcher) and XFixes (pointer barriers, clipboard). Kept: Xcursor (the
    # colour hand pointer), XRandR (the monitor the window is centred on),
    # XScrnSaver (the screen saver is held off while the window is open).
    -DSDL_X11_XINPUT=OFF -DSDL_X11_XFIXES=OFF
    # --- end of the X11 extensions
    )
# Each function and datum in a section of its own, so that the program's
# link drops what it does not call; source paths made relative.
set(_tp_sdl_c_flags "-ffunction-sections -fdata-sections -ffile-prefix-map=${_tp_work}/sdl-src=sdl-${THIRD_PARTY_SDL_VERSION}")
# SDL without its dynamic API: with it, SDL loads whatever library the
# SDL_DYNAMIC_API variable names and runs its entry point, and relocates its
# jump table at every start. SDL 2.26 refuses the switch on the command line
# (SDL_dynapi.h stops with #error), so that header's default is edited.
set(_tp_sdl_dynapi_edit "#define SDL_DYNAMIC_API 1|#define SDL_DYNAMIC_API 0")

# What makes the prefix what it is.
set(_tp_toolchain_text "")
if(CMAKE_TOOLCHAIN_FILE AND EXISTS "${CMAKE_TOOLCHAIN_FILE}")
  file(READ "${CMAKE_TOOLCHAIN_FILE}" _tp_toolchain_text)
endif()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} --version OUTPUT_VARIABLE _tp_compiler_version)

# The decoders: Debian's static libraries of the target architecture, of the
# upstream version the manifest names (any Debian revision: security updates).
foreach(_tp_row IN LISTS _tp_decoders)
  string(REPLACE "|" ";" _tp_fields "${_tp_row}")
  list(GET _tp_fields 0 _tp_name)
  list(GET _tp_fields 1 _tp_wanted)
  list(GET _tp_fields 3 _tp_package)
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${_tp_package}:${_tp_debian_arch}
                  OUTPUT_VARIABLE _tp_version RESULT_VARIABLE _tp_rc ERROR_QUIET)
  if(NOT _tp_rc EQUAL 0 OR _tp_version STREQUAL "")
    message(FATAL_ERROR "third party: ${_tp_package}:${_tp_debian_arch} is not installed (tools/install_deps.sh)")
  endif()
  # The upstream version: without Debian's epoch, revision and repacking mark.
  string(REGEX REPLACE "^[0-9]+:" "" _tp_upstream "${_tp_version}")
  string(REGEX REPLACE "-[^-]*$" "" _tp_upstream "${_tp_upstream}")
  # The bill names the version as Debian's package does (1.2.13.dfsg).
  set(THIRD_PARTY_UPSTREAM_VERSION_${_tp_name} "${_tp_upstream}" CACHE INTERNAL "")
  string(REGEX REPLACE "[.+~]dfsg[0-9]*$" "" _tp_upstream "${_tp_upstream}")
  if(NOT _tp_upstream STREQUAL _tp_wanted)
    message(FATAL_ERROR "third party: ${_tp_package}:${_tp_debian_arch} is ${_tp_version}, "
                        "${THIRD_PARTY_MANIFEST} names ${_tp_name} ${_tp_wanted}")
  endif()
  set(THIRD_PARTY_DEBIAN_VERSION_${_tp_name} "${_tp_version}" CACHE INTERNAL "")
endforeach()
string(SHA256 _tp_key "${THIRD_PARTY_SDL_SOURCE_KEY}|${_tp_sdl_options}|${_tp_sdl_c_flags}|${CMAKE_CXX_COMPILER}|${_tp_compiler_version}|${_tp_toolchain_text}")
string(SHA256 _tp_key "${_tp_key}|${_tp_sdl_dynapi_edit}")

# The parts are made by a step of the build (third_party/build_parts.cmake),
# not here: this writes what the step needs to know, and every target that
# links a part waits for it.
string(REGEX REPLACE "^source:" "" _tp_sdl_copyright "${_tp_sdl_copyright}")
set(_tp_parameters "${CMAKE_BINARY_DIR}/third_party_parameters.cmake")
set(_tp_text "")
foreach(_tp_pair
    "PREFIX|${THIRD_PARTY_PREFIX}" "DOWNLOADS|${_tp_downloads}" "KEY|${_tp_key}"
    "SOURCE_DIR|${PROJECT_SOURCE_DIR}" "SDL_VERSION|${THIRD_PARTY_SDL_VERSION}"
    "SDL_PATCHES|${_tp_sdl_patches}" "SDL_DYNAPI_EDIT|${_tp_sdl_dynapi_edit}"
    "TOOLCHAIN_FILE|${CMAKE_TOOLCHAIN_FILE}" "SDL_C_FLAGS|${_tp_sdl_c_flags}"
    "SDL_COPYRIGHT|${_tp_sdl_copyright}" "SDL_LICENCE_FILE|${_tp_sdl_licence_file}"
    "MULTIARCH|${THIRD_PARTY_MULTIARCH}")
  string(FIND "${_tp_pair}" "|" _tp_at)
  string(SUBSTRING "${_tp_pair}" 0 ${_tp_at} _tp_name)
  math(EXPR _tp_at "${_tp_at} + 1")
  string(SUBSTRING "${_tp_pair}" ${_tp_at} -1 _tp_value)
  string(APPEND _tp_text "set(${_tp_name} [==[${_tp_value}]==])\n")
endforeach()
# Lists of their own: the options, and the decoders' rows (with "|" in them).
string(APPEND _tp_text "set(SDL_OPTIONS [==[${_tp_sdl_options}]==])\n")
string(APPEND _tp_text "set(DECODERS [==[${_tp_decoders}]==])\n")
file(CONFIGURE OUTPUT "${_tp_parameters}" CONTENT "${_tp_text}" @ONLY)

set(_tp_libraries "${THIRD_PARTY_PREFIX}/lib/libSDL2.a")
foreach(_tp_row IN LISTS _tp_decoders)
  string(REPLACE "|" ";" _tp_fields "${_tp_row}")
  list(GET _tp_fields 5 _tp_library)
  list(APPEND _tp_libraries "${THIRD_PARTY_PREFIX}/lib/${_tp_library}")
endforeach()
add_custom_target(third_party_parts
  COMMAND ${CMAKE_COMMAND} "-DPARAMETERS=${_tp_parameters}" -P "${CMAKE_CURRENT_LIST_DIR}/build_parts.cmake"
  BYPRODUCTS ${_tp_libraries}
  COMMENT "Third-party parts in ${THIRD_PARTY_PREFIX}"
  VERBATIM)
# Each part an imported library (so that the link orders them by what
# needs what), behind an interface target that waits for the step (imported
# targets cannot wait).
function(_third_party_target name file)
  add_library(third_party_${name}_file STATIC IMPORTED GLOBAL)
  set_target_properties(third_party_${name}_file PROPERTIES IMPORTED_LOCATION "${file}")
  add_library(third_party_${name} INTERFACE)
  target_link_libraries(third_party_${name} INTERFACE third_party_${name}_file)
  add_dependencies(third_party_${name} third_party_parts)
  add_library(third_party::${name} ALIAS third_party_${name})
endfunction()
_third_party_target(sdl2 "${THIRD_PARTY_PREFIX}/lib/libSDL2.a")
set_target_properties(third_party_sdl2_file PROPERTIES INTERFACE_LINK_LIBRARIES "m;${CMAKE_DL_LIBS};pthread")
target_include_directories(third_party_sdl2 INTERFACE "${THIRD_PARTY_PREFIX}/include")
foreach(_tp_pair jpeg:jpeg png:png16 zlib:z gif:gif)
  string(REPLACE ":" ";" _tp_pair "${_tp_pair}")
  list(GET _tp_pair 0 _tp_target)
  list(GET _tp_pair 1 _tp_name)
  _third_party_target(${_tp_target} "${THIRD_PARTY_PREFIX}/lib/lib${_tp_name}.a")
  target_include_directories(third_party_${_tp_target} INTERFACE "${THIRD_PARTY_PREFIX}/include/decoders")
endforeach()
set_target_properties(third_party_png_file PROPERTIES INTERFACE_LINK_LIBRARIES "third_party_zlib_file;m")

# For the bill of materials: SDL and the decoders as the manifest names them.
function(third_party_record_components target)
  if(NOT COMMAND record_linked_component)
    return()
  endif()
  record_linked_component(TARGET ${target} NAME SDL2 VERSION ${THIRD_PARTY_SDL_VERSION} LICENSE ${THIRD_PARTY_SDL_SPDX}
                          ORIGIN "Debian source package ${THIRD_PARTY_SDL_DEBIAN_PACKAGE} ${THIRD_PARTY_SDL_DEBIAN_VERSION}, built static without its dynamic API")
  foreach(row IN LISTS THIRD_PARTY_STATIC_PARTS)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 name)
    list(GET fields 3 package)
    list(GET fields 5 library)
    list(GET fields 7 spdx)
    record_linked_component(TARGET ${target} NAME ${name} VERSION ${THIRD_PARTY_UPSTREAM_VERSION_${name}} LICENSE "${spdx}"
                            ORIGIN "Debian package ${package} ${THIRD_PARTY_DEBIAN_VERSION_${name}} (${library})")
  endforeach()
endfunction()
