# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads,
# so std::thread and std::mutex exist). Libraries are looked for only in the
# Windows prefix (CMAKE_PREFIX_PATH / CMAKE_FIND_ROOT_PATH), never in /usr.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HWIRODAM_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HWIRODAM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HWIRODAM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${HWIRODAM_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${HWIRODAM_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${HWIRODAM_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${HWIRODAM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The libraries built by scripts/build-windows-deps.
set(HWIRODAM_WINDOWS_DEPS "$ENV{HWIRODAM_WINDOWS_DEPS}" CACHE PATH
    "Prefix of the Windows libraries (scripts/build-windows-deps prints it)")
if(HWIRODAM_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH "${HWIRODAM_WINDOWS_DEPS}")
  list(APPEND CMAKE_PREFIX_PATH "${HWIRODAM_WINDOWS_DEPS}")
endif()

# The C and C++ runtimes and winpthreads go into each program, so it needs
# only Windows' own DLLs and the SDL ones shipped beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_STRIP ${HWIRODAM_MINGW_TRIPLE}-strip CACHE FILEPATH "")
