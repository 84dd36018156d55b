# The whole game under a virtual X display, driven like a player from a
# fresh per-user folder: the logos, a new game, the board, pause, the
# in-game menu, save and exit, resume, game over, name entry and the record
# in the high-score table at the next start; then the window closed at each
# of those points, which must end the program with 0 and keep the save file.
if(TARGET tessarine AND TARGET content)
  add_test(NAME tessarine_e2e_game
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_game.sh $<TARGET_FILE:tessarine>
                   ${CMAKE_BINARY_DIR}/data ${CMAKE_CURRENT_BINARY_DIR}/e2e_game_run)
  set_tests_properties(tessarine_e2e_game PROPERTIES LABELS "e2e" TIMEOUT 600 RUN_SERIAL TRUE)
endif()
