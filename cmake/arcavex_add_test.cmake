# arcavex_add_test(NAME <name> SOURCES <files...> LIBS <libs...> [LABEL unit|cli|gui] [QTEST])
# builds one test executable, links the test support library and GoogleTest (or, with QTEST,
# Qt Test, whose QTEST_MAIN gives the main), and registers it with CTest under the given
# label (unit when none is given). gui tests run on Qt's offscreen platform.
#
# Every test runs in a time zone with summer time, whatever the machine's own, so that a mix-up
# of UTC and local time anywhere shows as a failure (in UTC the two agree and hide it); and
# every test has a time limit, so that one that no longer ends fails instead of hanging the run.
set(ARCAVEX_TEST_TIME_ZONE "Europe/Madrid" CACHE STRING "TZ of every test (one with summer time)")
set(ARCAVEX_TEST_TIMEOUT 180 CACHE STRING "Seconds a test may run before it counts as failed")
function(arcavex_add_test)
  cmake_parse_arguments(ARG "QTEST" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${PROJECT_BINARY_DIR}/tests)
  if(ARG_QTEST)
    set_target_properties(${ARG_NAME} PROPERTIES AUTOMOC ON)
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} arcavex_test_support Qt6::Test)
  else()
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} arcavex_test_support
                          GTest::gtest GTest::gtest_main)
  endif()
  target_compile_features(${ARG_NAME} PRIVATE cxx_std_20)
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS ${ARG_LABEL}
                       TIMEOUT ${ARCAVEX_TEST_TIMEOUT}
                       ENVIRONMENT TZ=${ARCAVEX_TEST_TIME_ZONE})
  if(ARG_LABEL STREQUAL "gui")
    set_property(TEST ${ARG_NAME} APPEND PROPERTY ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
endfunction()
