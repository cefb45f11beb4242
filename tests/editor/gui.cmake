# Fixtures of the editor tests: the shipped description through the plug-in's
# resources, and the test description (every custom view name of the view
# factory) with its images, which are also linked in under "<name>.png".
if(TARGET tarvik_resources)
  target_link_libraries(tarvik_editor_tests PRIVATE tarvik_resources)
endif()
tarvik_embed_resources(tarvik_editor_tests ${editor_test_description_resources})
