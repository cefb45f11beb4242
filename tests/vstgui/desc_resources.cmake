# Description fixtures linked into the description tests.
tarvik_embed_resources(vstgui_desc_tests
  NAME "TestEditor.uidesc" FILE ${vstgui_test_data}/test_editor.uidesc)

# fontconfig, to release its caches at the end of a test run (leak checks).
find_package(PkgConfig REQUIRED)
pkg_check_modules(TARVIK_DESC_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(vstgui_desc_tests PRIVATE PkgConfig::TARVIK_DESC_FONTCONFIG)
