# The window and input tests against a real X server: a 1024 x 768 Xvfb
# screen and two larger ones, with xdotool typing and clicking. A second run adds openbox,
# because only a window manager can minimise and restore a window. Each run
# has a screen of its own (tests/common/run-in-xvfb).
find_program(XVFB Xvfb)
find_program(OPENBOX openbox)
set(run_in_xvfb ${PROJECT_SOURCE_DIR}/tests/common/run-in-xvfb)
if(XVFB AND TARGET platform_tests)
  add_test(NAME platform_window_xvfb
           COMMAND ${run_in_xvfb} $<TARGET_FILE:platform_tests> --gtest_filter=WindowX11.*)
  set_tests_properties(platform_window_xvfb PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=x11" LABELS "xvfb" TIMEOUT 120)
  if(OPENBOX)
    add_test(NAME platform_window_xvfb_openbox
             COMMAND ${run_in_xvfb} --wm $<TARGET_FILE:platform_tests> --gtest_filter=WindowX11.*)
    set_tests_properties(platform_window_xvfb_openbox PROPERTIES
      ENVIRONMENT "SDL_VIDEODRIVER=x11" LABELS "xvfb" TIMEOUT 120)
  endif()
  # A desktop larger than the canvas: the full-screen window covers it and
  # the canvas is letterboxed into it, with a window manager and without one
  # (bare X servers never resize a window).
  add_test(NAME platform_window_xvfb_1920
           COMMAND ${run_in_xvfb} --size 1920x1080 $<TARGET_FILE:platform_tests> --gtest_filter=WindowX11.*)
  set_tests_properties(platform_window_xvfb_1920 PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=x11" LABELS "xvfb" TIMEOUT 120)
  if(OPENBOX)
    add_test(NAME platform_window_xvfb_1280_openbox
             COMMAND ${run_in_xvfb} --wm --size 1280x800 $<TARGET_FILE:platform_tests> --gtest_filter=WindowX11.*)
    set_tests_properties(platform_window_xvfb_1280_openbox PROPERTIES
      ENVIRONMENT "SDL_VIDEODRIVER=x11" LABELS "xvfb" TIMEOUT 120)
  endif()
endif()
