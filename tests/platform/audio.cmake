# The "tsan" label of platform_thread_tests does not reach its discovered
# tests (gtest_discover_tests splits the list given as LABELS, so only the
# first label arrives), and `ctest -L tsan` would find none of them. Until
# that is mended, the ThreadSanitizer build runs the audio thread tests
# through this one entry.
if(TESSARINE_SANITIZE MATCHES "thread" AND TARGET platform_thread_tests)
  add_test(NAME audio_thread_tests_tsan COMMAND platform_thread_tests --gtest_filter=Audio*)
  set_tests_properties(audio_thread_tests_tsan PROPERTIES LABELS tsan TIMEOUT 300)
endif()
