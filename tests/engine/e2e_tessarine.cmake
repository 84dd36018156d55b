# The program end to end under a virtual X display: loading screen pixels,
# a second start, the device reset after minimise and restore, and an orderly
# shutdown when the window is closed. Also run by the ThreadSanitizer build.
if(TARGET tessarine)
  add_test(NAME tessarine_e2e
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_tessarine.sh $<TARGET_FILE:tessarine>
                   ${CMAKE_CURRENT_BINARY_DIR}/e2e_run)
  set_tests_properties(tessarine_e2e PROPERTIES LABELS "tsan;e2e" TIMEOUT 240 RUN_SERIAL TRUE)
endif()
