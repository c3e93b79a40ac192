# One CTest test per case of a harness script (tests/harness/harness.sh).
# The cases are read from the script's `h_case NAME ...` rows at configure
# time, without running it; the script is configured again when it changes.
#
#   harness_cases(PREFIX SCRIPT [ARGS a...] [LABELS l...] [TIMEOUT s]
#                 [FIXTURES f...] [LOCKS r...] [ENVIRONMENT v=x...])
# registers PREFIX.CASE as `bash SCRIPT ARGS... CASE` for every case.
# harness_rows(SCRIPT VAR): the names of SCRIPT's cases, in order. From the
# whole text, not file(STRINGS): a row that ends in a backslash would escape
# the list's separator there and hide the next row.
function(harness_rows script var)
  file(READ ${script} text)
  string(REGEX MATCHALL "(^|\n)h_case [A-Za-z0-9_]+" rows "${text}")
  set(names "")
  foreach(row IN LISTS rows)
    string(REGEX MATCH "h_case ([A-Za-z0-9_]+)" unused "${row}")
    list(APPEND names ${CMAKE_MATCH_1})
  endforeach()
  set(${var} ${names} PARENT_SCOPE)
endfunction()

function(harness_cases prefix script)
  cmake_parse_arguments(H "" "TIMEOUT" "ARGS;LABELS;FIXTURES;LOCKS;ENVIRONMENT" ${ARGN})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  harness_rows(${script} names)
  if(NOT names)
    message(FATAL_ERROR "${script} has no h_case rows")
  endif()
  if(NOT H_TIMEOUT)
    set(H_TIMEOUT 300)
  endif()
  foreach(case IN LISTS names)
    set(name ${prefix}.${case})
    add_test(NAME ${name} COMMAND bash ${script} ${H_ARGS} ${case})
    set_tests_properties(${name} PROPERTIES LABELS "${H_LABELS}" TIMEOUT ${H_TIMEOUT}
                         SKIP_RETURN_CODE 77)
    if(H_FIXTURES)
      set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${H_FIXTURES}")
    endif()
    if(H_LOCKS)
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${H_LOCKS}")
    endif()
    if(H_ENVIRONMENT)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${H_ENVIRONMENT}")
    endif()
  endforeach()
endfunction()
