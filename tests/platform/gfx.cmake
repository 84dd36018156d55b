# `ctest -L tsan` does not see the labels of tests that gtest_discover_tests
# finds at test time (PRE_TEST mode), so the ThreadSanitizer run would skip the
# texture thread test. Name it once more here, labelled, so that it runs there.
if(TARGET platform_thread_tests)
  add_test(NAME gfx_texture_threads
           COMMAND platform_thread_tests --gtest_filter=TextureThreadsTest.*)
  set_tests_properties(gfx_texture_threads PROPERTIES LABELS "tsan;platform_thread_tests"
                       TIMEOUT 300)
endif()
