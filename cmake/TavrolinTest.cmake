# tavrolin_add_gtest(<name> LABEL <label> [TIMEOUT <s>] SOURCES ... LIBS ... [THREADS <regex>...])
# One GoogleTest executable; each test case becomes a CTest test with the label. Tests whose names match
# a THREADS regex start threads of their own or of ours and get the label `threads` too, which selects them
# for the ThreadSanitizer build (scripts/sanitize).
function(tavrolin_add_gtest name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS;THREADS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TAVROLIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TAVROLIN_BINARY_DIR="${CMAKE_BINARY_DIR}"
    TAVROLIN_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  # Without pretty values a parameter row is named by its generator only, never by its bytes.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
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
