# harness_rows on a table whose rows end in backslashes, hold brackets and
# semicolons, or only mention h_case: every case once, in order.
#   cmake -DWORK=FOLDER -P rows_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/harness.cmake)
file(WRITE ${WORK}/table.sh [=[
h_begin table "$@"
h_case first run_it "a;b" \
    --more
h_case second_2 run_it '[[ -x x ]]' [
  h_case indented_is_not_a_row x
# h_case commented_is_not_a_row x
h_case third check_it
h_case fourth run_it
h_finish
]=])
harness_rows(${WORK}/table.sh names)
if(NOT names STREQUAL "first;second_2;third;fourth")
  message(FATAL_ERROR "rows read: '${names}'")
endif()
message(STATUS "rows read: ${names}")
