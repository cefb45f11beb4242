# Settings of the Windows build (a cross build with cmake/toolchain-mingw64.cmake).

enable_language(RC)

# Windows headers without their min/max macros and rarely used parts; the
# maths constants (M_PI) that mingw's headers hide in strict C++ otherwise.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN _USE_MATH_DEFINES)

# The build-time tools come from a native build of this tree
# (-DTARVIK_BUILD_TOOLS_ONLY=ON), which writes this file.
set(TARVIK_BUILD_TOOLS "" CACHE FILEPATH "TarvikBuildTools.cmake of a native tools build")
if(CMAKE_CROSSCOMPILING)
  if(NOT EXISTS "${TARVIK_BUILD_TOOLS}")
    message(FATAL_ERROR "A cross build needs the native build-time tools: configure a native tree "
                        "with -DTARVIK_BUILD_TOOLS_ONLY=ON, build it, and pass its "
                        "TarvikBuildTools.cmake as -DTARVIK_BUILD_TOOLS=... (scripts/build.sh --windows does this)")
  endif()
  include(${TARVIK_BUILD_TOOLS})
endif()

# GoogleTest compiled for the target from Debian's sources (no Windows
# binaries of it exist), under the names find_package(GTest) gives.
function(tarvik_cross_googletest)
  set(source /usr/src/googletest)
  if(NOT EXISTS ${source}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${source} (Debian package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(name gtest gtest_main gmock gmock_main)
    target_compile_options(${name} PRIVATE -w)
    if(NOT TARGET GTest::${name})
      add_library(GTest::${name} ALIAS ${name})
    endif()
  endforeach()
endfunction()
