# Shared helpers for the project's own targets.

# Warnings for our own code (third-party targets do not call this).
function(tarvik_own_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Adds every CMakeLists.txt found in the direct subfolders of the current folder,
# in sorted order, except the folders listed after EXCEPT (added by the caller).
#   tarvik_add_subdirectories([EXCEPT <folder>...])
function(tarvik_add_subdirectories)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(NOT child IN_LIST ARG_EXCEPT AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Registers a GoogleTest executable with CTest (one CTest entry per test case).
#   tarvik_add_gtest(<target> [WINDOW] SOURCES ... [LIBS ...] [PROPERTIES ...])
# WINDOW: the program opens windows or draws; in a cross build for Windows it
# runs under wine through tests/support/wine-display.sh (on the X display the
# Windows stage gives its wine server, else on an Xvfb of its own), as wine's
# windows, and its Direct2D, need a display.
function(tarvik_add_gtest target)
  cmake_parse_arguments(ARG "WINDOW" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  tarvik_own_target(${target})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  if(ARG_WINDOW AND CMAKE_CROSSCOMPILING AND WIN32)
    set_target_properties(${target} PROPERTIES
      CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/wine-display.sh)
  endif()
  include(GoogleTest)
  if(CMAKE_CROSSCOMPILING)
    # Listed when the tests run (through the emulator), not when they are built.
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST PROPERTIES ${ARG_PROPERTIES})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${ARG_PROPERTIES})
  endif()
endfunction()

# Links files into a target as named resources, found at run time through the GUI
# layer's case-insensitive lookup (VSTGUI::findEmbeddedResource).
#   tarvik_embed_resources(<target> NAME <resource name> FILE <path> [NAME ... FILE ...])
# Linux: the bytes are pulled in with the assembler's .incbin, so large files
# cost no compile time, and registered at start-up; the target must link the GUI
# layer's core library, which defines VSTGUI::registerEmbeddedResource(const
# char*, const void*, std::size_t). Windows: each file becomes a module resource
# of type "DATA" under its name in capitals, language 1033 (US English).
function(tarvik_embed_resources target)
  set(names)
  set(files)
  set(expect "")
  foreach(arg ${ARGN})
    if(arg STREQUAL "NAME" OR arg STREQUAL "FILE")
      set(expect ${arg})
    elseif(expect STREQUAL "NAME")
      list(APPEND names "${arg}")
      set(expect "")
    elseif(expect STREQUAL "FILE")
      list(APPEND files "${arg}")
      set(expect "")
    else()
      message(FATAL_ERROR "tarvik_embed_resources: unexpected argument '${arg}'")
    endif()
  endforeach()
  list(LENGTH names n_names)
  list(LENGTH files n_files)
  if(NOT n_names EQUAL n_files OR n_names EQUAL 0)
    message(FATAL_ERROR "tarvik_embed_resources: give NAME and FILE in pairs")
  endif()

  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  file(MAKE_DIRECTORY ${out_dir})
  if(WIN32)
    tarvik_embed_windows_resources(${target} ${out_dir} "${names}" "${files}")
    return()
  endif()
  set(cpp "// Generated: registers the resources linked into ${target}.\n#include <cstddef>\n")
  string(APPEND cpp "namespace VSTGUI { void registerEmbeddedResource(const char*, const void*, std::size_t); }\n")
  set(reg "")
  math(EXPR last "${n_names} - 1")
  foreach(i RANGE ${last})
    list(GET names ${i} name)
    list(GET files ${i} path)
    get_filename_component(path "${path}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    string(MAKE_C_IDENTIFIER "tarvik_res_${target}_${i}" sym)
    set(asm_file ${out_dir}/${sym}.S)
    file(WRITE ${asm_file}.in
      "    .section .rodata.${sym},\"a\",@progbits\n"
      "    .balign 16\n"
      "    .global ${sym}_begin\n    .hidden ${sym}_begin\n"
      "    .global ${sym}_end\n    .hidden ${sym}_end\n"
      "${sym}_begin:\n"
      "    .incbin \"${path}\"\n"
      "${sym}_end:\n"
      "    .byte 0\n"
      "    .section .note.GNU-stack,\"\",@progbits\n")
    configure_file(${asm_file}.in ${asm_file} COPYONLY)
    set_source_files_properties(${asm_file} PROPERTIES LANGUAGE ASM OBJECT_DEPENDS "${path}")
    target_sources(${target} PRIVATE ${asm_file})
    string(APPEND cpp "extern \"C\" const unsigned char ${sym}_begin[];\nextern \"C\" const unsigned char ${sym}_end[];\n")
    string(APPEND reg "        VSTGUI::registerEmbeddedResource(\"${name}\", ${sym}_begin, static_cast<std::size_t>(${sym}_end - ${sym}_begin));\n")
  endforeach()
  string(APPEND cpp "namespace {\nstruct ResourceRegistration {\n    ResourceRegistration() {\n${reg}    }\n};\nconst ResourceRegistration registration;\n}\n")
  set(cpp_file ${out_dir}/${target}_resources.cpp)
  file(WRITE ${cpp_file}.in "${cpp}")
  configure_file(${cpp_file}.in ${cpp_file} COPYONLY)
  target_sources(${target} PRIVATE ${cpp_file})
endfunction()

# The Windows form of tarvik_embed_resources: one resource script per target.
function(tarvik_embed_windows_resources target out_dir names files)
  set(rc "// Generated: the resources linked into ${target}.\nLANGUAGE 9, 1\n")
  set(depends)
  list(LENGTH names count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(GET names ${i} name)
    list(GET files ${i} path)
    get_filename_component(path "${path}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    string(TOUPPER "${name}" upper)
    if(NOT upper MATCHES "^[A-Z0-9_.-]+$")
      message(FATAL_ERROR "tarvik_embed_resources: '${name}' is not a plain resource name")
    endif()
    string(APPEND rc "${upper} DATA \"${path}\"\n")
    list(APPEND depends "${path}")
  endforeach()
  set(rc_file ${out_dir}/${target}_resources.rc)
  file(WRITE ${rc_file}.in "${rc}")
  configure_file(${rc_file}.in ${rc_file} COPYONLY)
  set_source_files_properties(${rc_file} PROPERTIES OBJECT_DEPENDS "${depends}")
  target_sources(${target} PRIVATE ${rc_file})
endfunction()
