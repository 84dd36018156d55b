# The thread tests' "tsan" label does not reach the tests gtest_discover_tests
# registers (the label list is split when the discovered tests get their
# properties, so only the first label stays), and `ctest -L tsan` in the
# ThreadSanitizer pass would skip the texture thread test. Name it once more
# here, labelled, so that it runs there.
if(TARGET platform_thread_tests)
  add_test(NAME gfx_texture_threads
           COMMAND platform_thread_tests --gtest_filter=TextureThreadsTest.*)
  set_tests_properties(gfx_texture_threads PROPERTIES LABELS "tsan;platform_thread_tests"
                       TIMEOUT 300)
endif()
