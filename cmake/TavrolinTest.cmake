# tavrolin_add_gtest(<name> LABEL <label> SOURCES ... LIBS ...)
# One GoogleTest executable; each test case becomes a CTest test with the label.
function(tavrolin_add_gtest name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TAVROLIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TAVROLIN_BINARY_DIR="${CMAKE_BINARY_DIR}"
    TAVROLIN_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
endfunction()
