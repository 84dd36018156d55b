# The program under a virtual X display with SDL's dummy audio driver: the
# audio manager's log lines, user music read from "UserMusic". Also run by
# the ThreadSanitizer build.
if(TARGET tessarine)
  add_test(NAME tessarine_e2e_audio
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_audio.sh $<TARGET_FILE:tessarine>
                   ${CMAKE_CURRENT_BINARY_DIR}/e2e_audio_run)
  set_tests_properties(tessarine_e2e_audio PROPERTIES LABELS "tsan;e2e" TIMEOUT 180 RUN_SERIAL TRUE)
endif()
