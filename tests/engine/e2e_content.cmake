# The program in the data folder the build makes, under a virtual X display:
# the logos (skipped by a click), the main menu and each of its pages, with no
# error line from the content in log.txt, then the window closed; a second
# start finds the setting changed in the first; loading reads about the
# total the loading screen was given.
if(TARGET tessarine AND TARGET content)
  add_test(NAME tessarine_e2e_content
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_content.sh $<TARGET_FILE:tessarine>
                   ${CMAKE_BINARY_DIR}/data ${CMAKE_CURRENT_BINARY_DIR}/e2e_content_run
                   ${CMAKE_BINARY_DIR}/content/pack/load_size)
  set_tests_properties(tessarine_e2e_content PROPERTIES LABELS "e2e" TIMEOUT 240 RUN_SERIAL TRUE)
endif()
