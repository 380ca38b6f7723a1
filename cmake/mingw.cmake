# Cross-build for Windows with Debian's mingw-w64: CU_MINGW_ARCH is i686 or x86_64. The posix
# thread model gives std::thread; everything is linked statically, so the programs need no DLL of
# the tool chain. The Windows headers' names are their wide forms (what -municode defines); the
# wide entry point that -municode links is the program's alone (cu_windows_program in
# CMakeLists.txt), as the test programs keep googletest's main.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT CU_MINGW_ARCH)
  set(CU_MINGW_ARCH x86_64)
endif()
set(CU_MINGW_ARCH ${CU_MINGW_ARCH} CACHE STRING "i686 or x86_64")
set(CMAKE_SYSTEM_PROCESSOR ${CU_MINGW_ARCH})
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CU_MINGW_ARCH)

set(triple ${CU_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CXX_FLAGS_INIT "-DUNICODE -D_UNICODE")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine: the 64-bit ones on this machine, the 32-bit ones where the kernel
# runs 32-bit code (scripts/windows32 runs them in a guest).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
