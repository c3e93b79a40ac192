# The 32-bit Windows program: one static executable carrying its art, icons,
# pointer, version information and manifest as resources.
enable_language(RC)
add_executable(launcher WIN32 main_win32.cpp ${CMAKE_SOURCE_DIR}/host/win32/resources.rc)
target_link_libraries(launcher PRIVATE win32_host launcher_core project_warnings)
# No runtime DLL of its own beside the program: libgcc, libstdc++ and the
# threads runtime are linked in; the C runtime is the system's msvcrt.dll.
# ASLR and DEP on; symbols stripped. Subsystem and OS version 5.0, Windows
# 2000's own (mingw's default says 4.0); terminal-server aware, so a
# terminal server gives the program no compatibility shims.
target_link_options(launcher PRIVATE -static -static-libgcc -static-libstdc++
                    -Wl,--dynamicbase -Wl,--nxcompat -Wl,--tsaware
                    -Wl,--subsystem,windows:5.0 -Wl,--major-os-version,5
                    -Wl,--minor-os-version,0 -s)
set_target_properties(launcher PROPERTIES OUTPUT_NAME launcher
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# windres finds the art by its include path; rebuild the resources when any
# of it changes.
set(launcher_resource_files
    ${LAUNCHER_ART_DIR}/program.ico ${LAUNCHER_ART_DIR}/form/window.ico
    ${LAUNCHER_ART_DIR}/form/hand.cur ${LAUNCHER_ART_DIR}/form/background.jpg
    ${LAUNCHER_ART_DIR}/form/download_normal.gif ${LAUNCHER_ART_DIR}/form/download_highlight.gif
    ${LAUNCHER_ART_DIR}/form/exit.jpg ${CMAKE_SOURCE_DIR}/host/win32/launcher.manifest
    ${CMAKE_SOURCE_DIR}/host/win32/resource_ids.h ${ART_RESOURCE_SCRIPT})
# The named pictures and pointers of art/catalog.txt (art_resources.rc).
list(TRANSFORM ART_RESOURCE_FILES PREPEND ${LAUNCHER_ART_DIR}/ OUTPUT_VARIABLE art_catalog_files)
list(APPEND launcher_resource_files ${art_catalog_files})
set_source_files_properties(${CMAKE_SOURCE_DIR}/host/win32/resources.rc PROPERTIES
                            OBJECT_DEPENDS "${launcher_resource_files}")
target_include_directories(launcher PRIVATE ${LAUNCHER_ART_DIR} ${CMAKE_SOURCE_DIR}/host/win32
                           ${ART_RESOURCE_INCLUDE_DIR})

# Only system DLLs in the import table, and a small file: at most 1 MiB with
# all the art at 1x and 2x.
add_custom_command(TARGET launcher POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP}
                           -DEXE=$<TARGET_FILE:launcher> -DMAX_BYTES=1048576
                           -P ${CMAKE_SOURCE_DIR}/host/win32/check_imports.cmake
                   VERBATIM)
