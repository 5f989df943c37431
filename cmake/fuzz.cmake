# The fuzz targets run as one test (label "fuzz"): tests/fuzz/run.sh builds
# them with clang's libFuzzer and runs each for FUZZ_SECONDS (default 20).
find_program(MF_FUZZ_CXX clang++-16)
if(MF_FUZZ_CXX)
  add_test(NAME fuzz COMMAND ${CMAKE_SOURCE_DIR}/tests/fuzz/run.sh)
  set_tests_properties(fuzz PROPERTIES
    LABELS fuzz RUN_SERIAL TRUE TIMEOUT 1800
    ENVIRONMENT "FUZZ_BUILD_DIR=${CMAKE_BINARY_DIR}/fuzz;FUZZ_CXX=${MF_FUZZ_CXX}")
else()
  message(STATUS "clang++-16 not found: the fuzz test is not registered")
endif()
