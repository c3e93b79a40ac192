# Checks a built launcher.exe: every DLL it imports is a system DLL that the
# loader always takes from the system folder (one of the KnownDLLs), so no
# DLL laid beside the program on a medium is loaded before WinMain; and the
# file stays small. Run as
#   cmake -DOBJDUMP=... -DEXE=... -DMAX_BYTES=... -P check_imports.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed kernel32.dll user32.dll gdi32.dll advapi32.dll msvcrt.dll shell32.dll ole32.dll
            shlwapi.dll)

execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${dump}")
set(bad "")
set(found "")
foreach(entry IN LISTS names)
  string(REPLACE "DLL Name: " "" dll "${entry}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  list(APPEND found ${dll})
  if(NOT dll IN_LIST allowed)
    list(APPEND bad ${dll})
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "${EXE} imports DLLs that are not system DLLs: ${bad}")
endif()
if(NOT found)
  message(FATAL_ERROR "no imports found in ${EXE}: is it a PE file?")
endif()
file(SIZE ${EXE} size)
if(size GREATER MAX_BYTES)
  message(FATAL_ERROR "${EXE} is ${size} bytes, more than ${MAX_BYTES}")
endif()
message(STATUS "launcher.exe: ${size} bytes, imports ${found}")
