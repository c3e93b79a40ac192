# Reproducible builds: the same commit gives the same bytes wherever and
# whenever it is built.
# - Build paths stay out of the objects: the source folder is written as "."
#   and the build folder as "build" (file names in assertions, debug
#   information and symbol tables).
# - No date or time in the code (-Wdate-time makes __DATE__/__TIME__ a
#   warning, an error with LAUNCHER_WARNINGS_AS_ERRORS).
# - Static archives without owners, modes or times (ar's D modifier).
# - The Windows program's PE header carries no link time, its resources none
#   either (windres writes a zero time stamp).
# LAUNCHER_REPRODUCIBLE_FLAGS holds the compile flags for third-party builds
# made beside the project, so their objects carry no paths either.

set(LAUNCHER_REPRODUCIBLE_FLAGS
    "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
add_compile_options(${LAUNCHER_REPRODUCIBLE_FLAGS} -Wdate-time)

foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
endforeach()

if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
