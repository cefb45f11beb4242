# Description fixtures linked into the description tests.
tarvik_embed_resources(vstgui_desc_tests
  NAME "TestEditor.uidesc" FILE ${vstgui_test_data}/test_editor.uidesc)

# The plug-in's own description, when the resources are part of the build.
if(TARGET tarvik_resources)
  target_link_libraries(vstgui_desc_tests PRIVATE tarvik_resources)
  target_compile_definitions(vstgui_desc_tests PRIVATE TARVIK_HAVE_PLUGIN_UIDESC=1)
endif()
