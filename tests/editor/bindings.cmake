# Fixture of the binding and linking tests: their own layout, linked in under
# "BindingsTest.uidesc". It draws no images. A library of its own, because each
# target takes its embedded resources in one call.
add_library(tarvik_bindings_test_resources OBJECT)
tarvik_embed_resources(tarvik_bindings_test_resources
  NAME "BindingsTest.uidesc" FILE ${editor_test_data}/editor/bindings_test.uidesc)
target_link_libraries(tarvik_bindings_test_resources PUBLIC vstgui_core)
target_link_libraries(tarvik_editor_tests PRIVATE tarvik_bindings_test_resources)
