# arcavex_add_test(NAME <name> SOURCES <files...> LIBS <libs...> [LABEL unit|cli|gui])
# builds one test executable, links GoogleTest and the test support library, and
# registers it with CTest under the given label (unit when none is given).
function(arcavex_add_test)
  cmake_parse_arguments(ARG "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${PROJECT_BINARY_DIR}/tests)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} arcavex_test_support
                        GTest::gtest GTest::gtest_main)
  target_compile_features(${ARG_NAME} PRIVATE cxx_std_20)
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS ${ARG_LABEL})
  if(ARG_LABEL STREQUAL "gui")
    set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
endfunction()
