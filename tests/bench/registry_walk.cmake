# The registry walk benchmark; include() from tests/bench/CMakeLists.txt.
add_executable(registry_walk_bench ${CMAKE_CURRENT_LIST_DIR}/registry_walk_bench.cpp)
target_link_libraries(registry_walk_bench PRIVATE detection fakes wine_registry project_warnings)
