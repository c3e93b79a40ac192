# Reads art/catalog.txt (its head explains the columns) and writes what the
# builds make of it: art/art_catalog.h, the Linux byte table and the Windows
# resource script fragment.

# art_catalog_read(FILE): sets ART_ROWS to the row indices and, per row I,
# ART_<I>_KIND, _NAME, _FILE1, _FILE2 ("" when none), _WIDTH, _HEIGHT,
# _HOT_X, _HOT_Y ("" when not a pointer).
macro(art_catalog_read catalog)
  file(STRINGS ${catalog} _art_lines)
  set(ART_ROWS "")
  set(_art_row 0)
  set(_art_names "")
  foreach(_art_line IN LISTS _art_lines)
    string(REGEX REPLACE "#.*$" "" _art_line "${_art_line}")
    string(STRIP "${_art_line}" _art_line)
    if(_art_line STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" _art_fields "${_art_line}")
    list(LENGTH _art_fields _art_count)
    if(NOT _art_count EQUAL 6 AND NOT _art_count EQUAL 8)
      message(FATAL_ERROR "${catalog}: '${_art_line}' has ${_art_count} columns, not 6 or 8")
    endif()
    list(GET _art_fields 0 ART_${_art_row}_KIND)
    list(GET _art_fields 1 ART_${_art_row}_NAME)
    list(GET _art_fields 2 ART_${_art_row}_FILE1)
    list(GET _art_fields 3 ART_${_art_row}_FILE2)
    list(GET _art_fields 4 ART_${_art_row}_WIDTH)
    list(GET _art_fields 5 ART_${_art_row}_HEIGHT)
    set(ART_${_art_row}_HOT_X "")
    set(ART_${_art_row}_HOT_Y "")
    if(_art_count EQUAL 8)
      list(GET _art_fields 6 ART_${_art_row}_HOT_X)
      list(GET _art_fields 7 ART_${_art_row}_HOT_Y)
    endif()
    if(ART_${_art_row}_FILE2 STREQUAL "-")
      set(ART_${_art_row}_FILE2 "")
    endif()
    if(NOT ART_${_art_row}_KIND MATCHES "^(picture|icon|pointer|medium)$")
      message(FATAL_ERROR "${catalog}: unknown kind '${ART_${_art_row}_KIND}'")
    endif()
    if(NOT ART_${_art_row}_KIND STREQUAL "medium" AND
       NOT ART_${_art_row}_NAME MATCHES "^[a-z][a-z0-9_]*$")
      message(FATAL_ERROR "${catalog}: '${ART_${_art_row}_NAME}' is not a lower-case identifier")
    endif()
    if(ART_${_art_row}_NAME IN_LIST _art_names)
      message(FATAL_ERROR "${catalog}: '${ART_${_art_row}_NAME}' is listed twice")
    endif()
    list(APPEND _art_names ${ART_${_art_row}_NAME})
    list(APPEND ART_ROWS ${_art_row})
    math(EXPR _art_row "${_art_row} + 1")
  endforeach()
endmacro()

# art_constant_name(NAME OUT): window_icon_16 -> kWindowIcon16.
function(art_constant_name name out)
  string(REPLACE "_" ";" parts "${name}")
  set(result "k")
  foreach(part IN LISTS parts)
    string(SUBSTRING "${part}" 0 1 first)
    string(SUBSTRING "${part}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND result "${first}${rest}")
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The rows that a program carries (all but the medium's), as "ROW" lists.
macro(art_embedded_rows out)
  set(${out} "")
  foreach(_art_i IN LISTS ART_ROWS)
    if(NOT ART_${_art_i}_KIND STREQUAL "medium")
      list(APPEND ${out} ${_art_i})
    endif()
  endforeach()
endmacro()

function(art_write_header path)
  art_embedded_rows(rows)
  set(constants "")
  set(scaled "")
  set(single "")
  foreach(i IN LISTS rows)
    art_constant_name(${ART_${i}_NAME} constant)
    set(line "inline constexpr Art ${constant}{\"${ART_${i}_NAME}\", ${ART_${i}_WIDTH}, ${ART_${i}_HEIGHT}};")
    if(ART_${i}_FILE2 STREQUAL "")
      string(APPEND line "  // one size: no _2x")
      string(APPEND single "    ${constant},\n")
    else()
      string(APPEND scaled "    ${constant},\n")
    endif()
    string(APPEND constants "${line}\n")
    if(NOT ART_${i}_HOT_X STREQUAL "")
      string(APPEND constants
             "inline constexpr HotSpot ${constant}HotSpot{${ART_${i}_HOT_X}, ${ART_${i}_HOT_Y}};\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${path} @ONLY CONTENT "\
// Generated from art/catalog.txt at configure time: the embedded art's names
// and sizes. Edit the catalog, not this file.
#pragma once

namespace art {

// An embedded picture: its name is the key of art::Embedded on Linux and of
// the RCDATA resource on Windows; width and height are pixels at 1x. The
// picture NAME_2x, where there is one, is exactly twice as wide and high.
struct Art {
    const char* name;
    int width;
    int height;
};

// A pointer's hot spot, in pixels from its top left corner at 1x; doubled at 2x.
struct HotSpot {
    int hot_x;
    int hot_y;
};

// Appended to a name for its picture at twice the pixels.
inline constexpr const char* kSuffix2x = \"_2x\";

${constants}
// The pictures that have a _2x twin.
inline constexpr Art kScaledArt[] = {
${scaled}};

// The pictures that come in one size only.
inline constexpr Art kSingleSizeArt[] = {
${single}};

}  // namespace art
")
endfunction()

# art_write_byte_table(PATH ART_DIR): the Linux program's embedded files.
function(art_write_byte_table path art_dir)
  art_embedded_rows(rows)
  set(body "// Generated from art/catalog.txt and the files under art/ at configure time.\n#include \"art/embedded_art.h\"\n\nnamespace art {\nnamespace {\n")
  set(table "")
  foreach(i IN LISTS rows)
    set(keys ${ART_${i}_NAME}=${ART_${i}_FILE1})
    if(NOT ART_${i}_FILE2 STREQUAL "")
      list(APPEND keys ${ART_${i}_NAME}_2x=${ART_${i}_FILE2})
    endif()
    foreach(entry IN LISTS keys)
      string(REPLACE "=" ";" parts ${entry})
      list(GET parts 0 key)
      list(GET parts 1 file)
      set(file_path ${art_dir}/${file})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file_path})
      file(READ ${file_path} hex HEX)
      string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
      string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
      # Named by the key: the start's link order (host/linux/start_order.txt)
      # lists the pictures a first frame reads.
      string(APPEND body "const unsigned char art_${key}[] = {\n${bytes}\n};\n")
      string(APPEND table "    if (name == \"${key}\") return {art_${key}, sizeof art_${key}};\n")
    endforeach()
  endforeach()
  string(APPEND body "}  // namespace\n\nBytes Embedded(std::string_view name) {\n${table}    return {};\n}\n\n}  // namespace art\n")
  file(CONFIGURE OUTPUT ${path} CONTENT "${body}" @ONLY)
endfunction()

# art_write_resources(PATH FILES_OUT): the Windows program's named resources
# (pictures as RCDATA, pointers as CURSOR), their file names relative to the
# art folder, which is on windres's include path. FILES_OUT gets the files.
function(art_write_resources path files_out)
  art_embedded_rows(rows)
  set(script "// Generated from art/catalog.txt at configure time. Resources named by\n// the catalog's names, found with FindResourceA(instance, \"NAME\", ...).\n")
  set(files "")
  foreach(i IN LISTS rows)
    set(kind ${ART_${i}_KIND})
    if(kind STREQUAL "icon")
      continue()  # the window's icon comes from form/window.ico
    endif()
    set(pairs "${ART_${i}_NAME}=${ART_${i}_FILE1}")
    if(NOT ART_${i}_FILE2 STREQUAL "")
      list(APPEND pairs "${ART_${i}_NAME}_2x=${ART_${i}_FILE2}")
    endif()
    foreach(pair IN LISTS pairs)
      string(REPLACE "=" ";" parts ${pair})
      list(GET parts 0 key)
      list(GET parts 1 file)
      if(kind STREQUAL "pointer")
        string(REGEX REPLACE "\\.png$" ".cur" file ${file})
        set(type CURSOR)
      else()
        set(type RCDATA)
      endif()
      # Resource names are kept in capitals; FindResourceA compares without case.
      string(TOUPPER ${key} key)
      string(APPEND script "${key} ${type} \"${file}\"\n")
      list(APPEND files ${file})
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${path} CONTENT "${script}" @ONLY)
  set(${files_out} ${files} PARENT_SCOPE)
endfunction()
