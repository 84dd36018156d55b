# The window and input tests against a real X server: a 1024 x 768 Xvfb
# screen (the size at which a full-screen window works without a window
# manager), with xdotool typing and clicking. A second run adds openbox,
# because only a window manager can minimise and restore a window. The two
# never run at once: xvfb-run -a can hand two starts the same display.
find_program(XVFB_RUN xvfb-run)
find_program(OPENBOX openbox)
if(XVFB_RUN AND TARGET platform_tests)
  add_test(NAME platform_window_xvfb
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24"
                   $<TARGET_FILE:platform_tests> --gtest_filter=WindowX11.*)
  set_tests_properties(platform_window_xvfb PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=x11" LABELS "xvfb" TIMEOUT 120
    RESOURCE_LOCK xvfb)
  if(OPENBOX)
    # openbox leaves with the X server when xvfb-run ends it.
    add_test(NAME platform_window_xvfb_openbox
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24"
                     sh -c "${OPENBOX} --sm-disable >/dev/null 2>&1 & exec \"$0\" \"$@\""
                     $<TARGET_FILE:platform_tests> --gtest_filter=WindowX11.*)
    set_tests_properties(platform_window_xvfb_openbox PROPERTIES
      ENVIRONMENT "SDL_VIDEODRIVER=x11" LABELS "xvfb" TIMEOUT 120
      RESOURCE_LOCK xvfb)
  endif()
endif()
