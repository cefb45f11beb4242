# The block queue's two-thread test on its own, for the thread-sanitizer stage
# (scripts/test-tsan.sh builds and runs it). The same source is part of the
# editor tests above; this program is not registered with CTest.
add_executable(tarvik_queue_threads_tests EXCLUDE_FROM_ALL
  ${CMAKE_CURRENT_SOURCE_DIR}/test_queue_threads.cpp)
tarvik_own_target(tarvik_queue_threads_tests)
target_include_directories(tarvik_queue_threads_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/project_source/source/PluginKernel)
find_package(Threads REQUIRED)
target_link_libraries(tarvik_queue_threads_tests PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
