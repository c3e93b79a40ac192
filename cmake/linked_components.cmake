# What is linked into each program, for the medium's bill of materials.
#
#   record_linked_component(TARGET <target> NAME <name> VERSION <version>
#                           LICENSE <SPDX expression> ORIGIN <where it came from>
#                           [PURL <package URL>] [FILES <library files>...])
#       FILES: the archives or objects the component is linked from (a path
#       ending in "/" claims everything linked from that folder).
#   record_toolchain_runtimes(TARGET <target>)
#       the compiler's runtimes the target links statically (libstdc++,
#       libgcc; the mingw-w64 runtime for Windows; glibc's start files on
#       Linux), each named after the library files the compiler really links
#       and the Debian package that holds them (dpkg), at that package's
#       version; the target's link map is kept for the bill of materials.
#
# At the end of configuration the build folder gets linked_components.json:
#   {"system": "Linux", "processor": "x86_64",
#    "programs": [{"target": "launcher", "file": "/abs/path/launcher",
#                  "version": "1.0.0.0", "link_map": "/abs/path/launcher.link.map",
#                  "components": [{"name", "version", "license", "origin",
#                                  "purl", "files"}]}]}
# tools/medium/bom.py turns it into one CycloneDX document per program on
# the medium.
include_guard(GLOBAL)

function(_linked_components_json_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  # "|" separates the recorded components (below).
  string(REPLACE "|" "\\u007c" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

function(record_linked_component)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;NAME;VERSION;LICENSE;ORIGIN;PURL" "FILES")
  foreach(required TARGET NAME VERSION LICENSE ORIGIN)
    if(NOT arg_${required})
      message(FATAL_ERROR "record_linked_component: ${required} is missing")
    endif()
  endforeach()
  set(fields "")
  foreach(field NAME VERSION LICENSE ORIGIN PURL)
    string(TOLOWER ${field} key)
    _linked_components_json_string(value "${arg_${field}}")
    string(APPEND fields "\"${key}\": ${value}, ")
  endforeach()
  set(files "")
  foreach(file IN LISTS arg_FILES)
    _linked_components_json_string(value "${file}")
    list(APPEND files "${value}")
  endforeach()
  list(JOIN files ", " files)
  string(APPEND fields "\"files\": [${files}]")
  set_property(GLOBAL APPEND PROPERTY LINKED_COMPONENT_TARGETS ${arg_TARGET})
  # A JSON object per component, each ending in "|", which the strings escape.
  set_property(GLOBAL APPEND_STRING PROPERTY LINKED_COMPONENTS_${arg_TARGET} "{${fields}}|")
endfunction()

# _debian_package_of(FILE <file> OUT_ORIGIN var OUT_PURL var [OUT_VERSION var])
# The Debian package holding FILE with its source package and versions, its
# package URL and upstream version; empty when dpkg does not know the file.
function(_debian_package_of)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "FILE;OUT_ORIGIN;OUT_PURL;OUT_VERSION" "")
  set(${arg_OUT_ORIGIN} "" PARENT_SCOPE)
  if(arg_OUT_VERSION)
    set(${arg_OUT_VERSION} "" PARENT_SCOPE)
  endif()
  set(${arg_OUT_PURL} "" PARENT_SCOPE)
  file(REAL_PATH "${arg_FILE}" real)
  execute_process(COMMAND dpkg-query -S "${real}" OUTPUT_VARIABLE owner RESULT_VARIABLE rc
                  ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0 OR owner STREQUAL "")
    return()
  endif()
  string(REGEX REPLACE ":[^:]*$" "" package "${owner}")  # "pkg[:arch]: /path"
  string(REGEX REPLACE ",.*" "" package "${package}")
  execute_process(COMMAND dpkg-query -W "-f=\${Package}|\${Version}|\${source:Package}|\${source:Version}|\${Architecture}"
                          "${package}"
                  OUTPUT_VARIABLE info RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    return()
  endif()
  string(REPLACE "|" ";" info "${info}")
  list(GET info 0 name)
  list(GET info 1 version)
  list(GET info 2 source)
  list(GET info 3 source_version)
  list(GET info 4 architecture)
  set(${arg_OUT_ORIGIN}
      "Debian package ${name} ${version} (source package ${source} ${source_version})" PARENT_SCOPE)
  string(REPLACE "+" "%2B" purl_name "${name}")
  string(REPLACE "+" "%2B" purl_version "${version}")
  string(REPLACE ":" "%3A" purl_version "${purl_version}")
  set(${arg_OUT_PURL} "pkg:deb/debian/${purl_name}@${purl_version}?arch=${architecture}" PARENT_SCOPE)
  if(arg_OUT_VERSION)
    # The upstream version: no epoch, no Debian revision (12.2.0-14+deb12u1 is 12.2.0).
    string(REGEX REPLACE "^[0-9]+:" "" upstream "${version}")
    string(REGEX REPLACE "-[^-]*$" "" upstream "${upstream}")
    set(${arg_OUT_VERSION} "${upstream}" PARENT_SCOPE)
  endif()
endfunction()

# _print_file_names(OUT var NAMES...): the real paths of the files the
# compiler links by those names; the names it does not find are left out.
function(_print_file_names out)
  set(found "")
  foreach(file_name IN LISTS ARGN)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${file_name}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(rc EQUAL 0 AND IS_ABSOLUTE "${path}" AND EXISTS "${path}")
      file(REAL_PATH "${path}" path)
      list(APPEND found "${path}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# _toolchain_component(TARGET NAME LICENSE FILE... [CLAIMS folder]): one
# runtime library, found as the compiler finds it (the first FILE must be
# found), at its Debian package's version (Debian's mingw compiler calls
# itself "12-win32"), else the compiler's. A folder in CLAIMS (ending in "/")
# claims whatever the program takes in from it.
function(_toolchain_component target name license)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "CLAIMS" "")
  _print_file_names(paths ${arg_UNPARSED_ARGUMENTS})
  list(GET arg_UNPARSED_ARGUMENTS 0 first_name)
  list(GET paths 0 first)
  get_filename_component(found_name "${first}" NAME)
  if(NOT first OR NOT found_name STREQUAL first_name)
    message(FATAL_ERROR "the compiler does not find ${first_name}, which ${target} links")
  endif()
  _debian_package_of(FILE "${first}" OUT_ORIGIN origin OUT_PURL purl OUT_VERSION version)
  if(origin STREQUAL "")
    set(origin "the compiler's own ${first}")
    set(version ${CMAKE_CXX_COMPILER_VERSION})
  endif()
  if(arg_CLAIMS)
    list(APPEND paths "${arg_CLAIMS}")
  endif()
  record_linked_component(TARGET ${target} NAME ${name} VERSION ${version} LICENSE "${license}"
                          ORIGIN "${origin}" PURL "${purl}" FILES ${paths})
endfunction()

function(record_toolchain_runtimes)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET" "")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "record_toolchain_runtimes knows GCC's runtimes only")
  endif()
  # The linker's map says which of these files the program really took in;
  # tools/medium/bom.py lists only those, and any other file linked from
  # outside the build as a component nobody recorded.
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${arg_TARGET}.link.map)
  target_link_options(${arg_TARGET} PRIVATE "-Wl,-Map=${map}")
  set_property(GLOBAL PROPERTY LINKED_COMPONENTS_MAP_${arg_TARGET} "${map}")
  # GCC's own runtime libraries, linked in statically by both programs, and
  # its start and end files.
  set(gcc_license "GPL-3.0-or-later WITH GCC-exception-3.1")
  _toolchain_component(${arg_TARGET} libstdc++ "${gcc_license}" libstdc++.a)
  _toolchain_component(${arg_TARGET} libgcc "${gcc_license}" libgcc.a crtbegin.o crtend.o
                       crtbeginS.o crtendS.o)
  _toolchain_component(${arg_TARGET} libgcc_eh "${gcc_license}" libgcc_eh.a)
  if(WIN32)
    # mingw-w64's start-up code, C runtime additions and the system DLLs'
    # import libraries, all from its library folder: ZPL 2.1, the start-up
    # files public domain, as the runtime's own copyright file says.
    _print_file_names(mingwex libmingwex.a)
    get_filename_component(mingw_lib_dir "${mingwex}" DIRECTORY)
    _toolchain_component(${arg_TARGET} mingw-w64-runtime "ZPL-2.1 AND LicenseRef-public-domain"
                         libmingwex.a crt2.o libmingw32.a libmoldname.a libmsvcrt.a
                         CLAIMS "${mingw_lib_dir}/")
  else()
    # glibc's start files and the static part of libc (libc_nonshared.a):
    # LGPL 2.1 or later, with glibc's permission to link them into any program.
    _toolchain_component(${arg_TARGET} glibc "LGPL-2.1-or-later" crti.o crtn.o Scrt1.o crt1.o
                         libc_nonshared.a)
  endif()
endfunction()

function(_linked_components_write)
  get_property(targets GLOBAL PROPERTY LINKED_COMPONENT_TARGETS)
  list(REMOVE_DUPLICATES targets)
  set(programs "")
  foreach(target IN LISTS targets)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "record_linked_component: no target ${target}")
    endif()
    get_property(components GLOBAL PROPERTY LINKED_COMPONENTS_${target})
    string(REGEX REPLACE "\\|$" "" components "${components}")
    string(REPLACE "|" ",\n      " components "${components}")
    get_property(map GLOBAL PROPERTY LINKED_COMPONENTS_MAP_${target})
    list(APPEND programs
         "{\"target\": \"${target}\", \"file\": \"$<TARGET_FILE:${target}>\", \"version\": \"${PROJECT_VERSION}\",\n     \"link_map\": \"${map}\",\n     \"components\": [\n      ${components}]}")
  endforeach()
  list(JOIN programs ",\n    " programs)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/linked_components.json CONTENT
"{\"system\": \"${CMAKE_SYSTEM_NAME}\", \"processor\": \"${CMAKE_SYSTEM_PROCESSOR}\",
  \"programs\": [
    ${programs}]}
")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _linked_components_write)
