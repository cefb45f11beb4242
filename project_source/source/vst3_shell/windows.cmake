# The Windows module (included by CMakeLists.txt of this folder), laid out as a
# bundle ready to copy into C:\Program Files\Common Files\VST3\:
#   <build>/Tarvik_VST.vst3/Contents/x86_64-win/Tarvik_VST.vst3
# A DLL exporting exactly GetPluginFactory, InitDll and ExitDll (tarvik_vst.def),
# with a version resource and the editor's resources as "DATA" resources. The
# compiler's runtime is linked in (toolchain), so it needs system DLLs only.
set(TARVIK_VST3_BUNDLE ${CMAKE_BINARY_DIR}/Tarvik_VST.vst3 CACHE INTERNAL "Path of the VST3 bundle")
set(TARVIK_VST3_MODULE_FILE ${TARVIK_VST3_BUNDLE}/Contents/x86_64-win/Tarvik_VST.vst3
    CACHE INTERNAL "Path of the VST3 module")
add_library(Tarvik_VST MODULE module.cpp tarvik_vst.def tarvik_vst.rc)
target_link_libraries(Tarvik_VST PRIVATE tarvik_vst3_shell)
set_target_properties(Tarvik_VST PROPERTIES
  PREFIX ""
  OUTPUT_NAME Tarvik_VST
  SUFFIX ".vst3"
  LIBRARY_OUTPUT_DIRECTORY ${TARVIK_VST3_BUNDLE}/Contents/x86_64-win
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
tarvik_own_target(Tarvik_VST)
# The runtime libraries bring debug sections along: a Release module goes without.
target_link_options(Tarvik_VST PRIVATE $<$<CONFIG:Release>:-s>)
if(TARGET tarvik_resources)
  target_link_libraries(Tarvik_VST PRIVATE tarvik_resources)
endif()
