# Fixtures of the editor tests: the shipped description through the plug-in's
# resources, and the test description (every custom view name of the view
# factory) with its images, which are also linked in under "<name>.png".
if(TARGET tarvik_resources)
  target_link_libraries(tarvik_editor_tests PRIVATE tarvik_resources)
endif()
set(editor_test_images ${editor_test_data}/editor)
tarvik_embed_resources(tarvik_editor_tests
  NAME "EditorTest.uidesc" FILE ${editor_test_images}/editor_test.uidesc
  NAME "ed_background.png" FILE ${editor_test_images}/ed_background.png
  NAME "ed_knob_strip.png" FILE ${editor_test_images}/ed_knob_strip.png
  NAME "ed_switch_strip.png" FILE ${editor_test_images}/ed_switch_strip.png
  NAME "ed_slider_back_v.png" FILE ${editor_test_images}/ed_slider_back_v.png
  NAME "ed_slider_back_h.png" FILE ${editor_test_images}/ed_slider_back_h.png
  NAME "ed_slider_handle_v.png" FILE ${editor_test_images}/ed_slider_handle_v.png
  NAME "ed_slider_handle_h.png" FILE ${editor_test_images}/ed_slider_handle_h.png
  NAME "ed_kick_strip.png" FILE ${editor_test_images}/ed_kick_strip.png
  NAME "ed_meter_on.png" FILE ${editor_test_images}/ed_meter_on.png
  NAME "ed_meter_off.png" FILE ${editor_test_images}/ed_meter_off.png
  NAME "ed_meter_strip.png" FILE ${editor_test_images}/ed_meter_strip.png)
