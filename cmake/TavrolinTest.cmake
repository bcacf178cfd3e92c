# tavrolin_add_gtest(<name> LABEL <label> [TIMEOUT <s>] SOURCES ... LIBS ... [THREADS <regex>...])
# One GoogleTest executable; each test case becomes a CTest test with the label. Tests whose names match
# a THREADS regex start threads of their own or of ours and get the label `threads` too, which selects them
# for the ThreadSanitizer build (scripts/sanitize). Suites named *Stress run in real time for minutes: they are
# left to scripts/stress and are no CTest tests.
function(tavrolin_add_gtest name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS;THREADS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  add_dependencies(${name} tavrolin_test_odbc)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TAVROLIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TAVROLIN_BINARY_DIR="${CMAKE_BINARY_DIR}"
    TAVROLIN_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  # Without pretty values a parameter row is named by its generator only, never by its bytes.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    TEST_FILTER "-*Stress.*"
    # A fresh build has no measured test times: the long-running suites (the larger time-outs) start first,
    # so that they do not end the pass alone.
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} COST ${T_TIMEOUT} ENVIRONMENT "ODBCSYSINI=${TAVROLIN_TEST_ODBC_DIR}")
  if(T_THREADS)
    # The test names are known only after the build, so the label is set by a file CTest reads after
    # the discovered tests.
    list(JOIN T_THREADS "|" pattern)
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_threads.cmake")
    file(WRITE "${include_file}"
      "foreach(test IN LISTS ${name}_TESTS)\n"
      "  if(test MATCHES [==[${pattern}]==])\n"
      "    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${T_LABEL};threads\")\n"
      "  endif()\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
  endif()
endfunction()

# tavrolin_add_qtest(<name> SOURCE <file> LABEL <label> [TIMEOUT <s>] LIBS ...)
# One QtTest executable of one test class; each of its test functions (the `void f();` declarations
# after "private slots:") becomes a CTest test "<name>.<function>" with the label.
function(tavrolin_add_qtest name)
  cmake_parse_arguments(T "" "SOURCE;LABEL;TIMEOUT" "LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCE} ${CMAKE_SOURCE_DIR}/tests/support/qtest/ProcessRuntimeDir.cpp)
  add_dependencies(${name} tavrolin_test_odbc)
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  target_compile_definitions(${name} PRIVATE
    TAVROLIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TAVROLIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${T_SOURCE})
  file(READ ${T_SOURCE} text)
  string(FIND "${text}" "private slots:" start)
  string(SUBSTRING "${text}" ${start} -1 text)
  string(REGEX MATCH "^private slots:[^}]*" text "${text}")
  string(REGEX REPLACE "\n(private|public|protected|signals):.*" "" text "${text}")
  # Without the semicolon, which would split the list.
  string(REGEX MATCHALL "void [A-Za-z0-9_]+\\(\\)" declarations "${text}")
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE "void ([A-Za-z0-9_]+)\\(\\)" "\\1" function "${declaration}")
    if(function MATCHES "^(init|cleanup|initTestCase|cleanupTestCase)$" OR function MATCHES "_data$")
      continue()
    endif()
    add_test(NAME ${name}.${function} COMMAND ${name} ${function})
    set_tests_properties(${name}.${function} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} COST ${T_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;ODBCSYSINI=${TAVROLIN_TEST_ODBC_DIR}")
  endforeach()
endfunction()
