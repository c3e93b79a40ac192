# What is linked into each program, for the medium's bill of materials.
#
#   record_linked_component(TARGET <target> NAME <name> VERSION <version>
#                           LICENSE <SPDX expression> ORIGIN <where it came from>
#                           [PURL <package URL>])
#   record_toolchain_runtimes(TARGET <target>)
#       the compiler's runtimes the target links statically (libstdc++,
#       libgcc; the mingw-w64 runtime for Windows), each named after the
#       library file the compiler really links and the Debian package that
#       holds it (dpkg), at the compiler's version.
#
# At the end of configuration the build folder gets linked_components.json:
#   {"system": "Linux", "processor": "x86_64",
#    "programs": [{"target": "launcher", "file": "/abs/path/launcher",
#                  "version": "1.0.0.0",
#                  "components": [{"name", "version", "license", "origin",
#                                  "purl", "files"}]}]}
# tools/medium/bom.py turns it into one CycloneDX document per program on
# the medium.
include_guard(GLOBAL)

function(_linked_components_json_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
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
  # A JSON object per component; "|" never appears in one unescaped by JSON.
  set_property(GLOBAL APPEND_STRING PROPERTY LINKED_COMPONENTS_${arg_TARGET} "{${fields}}|")
endfunction()

# _debian_package_of(FILE <file> OUT_PACKAGE var OUT_ORIGIN var OUT_PURL var)
# The Debian package holding FILE, its source package and versions; empty when
# dpkg does not know the file.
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

# _toolchain_component(TARGET NAME LICENSE FILE): one runtime library, found
# as the compiler finds it, at its Debian package's version (Debian's mingw
# compiler calls itself "12-win32"), else the compiler's.
function(_toolchain_component target name license file_name)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${file_name}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "the compiler does not find ${file_name}, which ${target} links")
  endif()
  file(REAL_PATH "${path}" path)
  _debian_package_of(FILE "${path}" OUT_ORIGIN origin OUT_PURL purl OUT_VERSION version)
  if(origin STREQUAL "")
    set(origin "the compiler's own ${path}")
    set(version ${CMAKE_CXX_COMPILER_VERSION})
  endif()
  record_linked_component(TARGET ${target} NAME ${name} VERSION ${version} LICENSE "${license}"
                          ORIGIN "${origin}" PURL "${purl}" FILES "${path}")
endfunction()

function(record_toolchain_runtimes)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET" "")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "record_toolchain_runtimes knows GCC's runtimes only")
  endif()
  # GCC's own runtime libraries, linked in statically by both programs.
  set(gcc_license "GPL-3.0-or-later WITH GCC-exception-3.1")
  _toolchain_component(${arg_TARGET} libstdc++ "${gcc_license}" libstdc++.a)
  _toolchain_component(${arg_TARGET} libgcc "${gcc_license}" libgcc.a)
  _toolchain_component(${arg_TARGET} libgcc_eh "${gcc_license}" libgcc_eh.a)
  if(WIN32)
    # mingw-w64's start-up code and C runtime additions (libmingw32,
    # libmingwex, the msvcrt import library): ZPL 2.1, the start-up files
    # public domain, as the runtime's own copyright file says.
    foreach(file_name crt2.o libmingw32.a libmingwex.a libmsvcrt.a)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${file_name}
                      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
      file(REAL_PATH "${path}" path)
      list(APPEND mingw_files "${path}")
    endforeach()
    list(GET mingw_files 2 mingwex)
    _debian_package_of(FILE "${mingwex}" OUT_ORIGIN origin OUT_PURL purl OUT_VERSION mingw_version)
    if(origin STREQUAL "")
      set(origin "the compiler's own ${mingwex}")
      set(mingw_version unknown)
    endif()
    record_linked_component(TARGET ${arg_TARGET} NAME mingw-w64-runtime VERSION ${mingw_version}
                            LICENSE "ZPL-2.1 AND LicenseRef-public-domain" ORIGIN "${origin}"
                            PURL "${purl}" FILES ${mingw_files})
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
    list(APPEND programs
         "{\"target\": \"${target}\", \"file\": \"$<TARGET_FILE:${target}>\", \"version\": \"${PROJECT_VERSION}\",\n     \"components\": [\n      ${components}]}")
  endforeach()
  list(JOIN programs ",\n    " programs)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/linked_components.json CONTENT
"{\"system\": \"${CMAKE_SYSTEM_NAME}\", \"processor\": \"${CMAKE_SYSTEM_PROCESSOR}\",
  \"programs\": [
    ${programs}]}
")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _linked_components_write)
