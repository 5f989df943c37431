# The libFuzzer targets (tests/fuzz/CMakeLists.txt) need clang++-16 and are
# their own CMake build in <build>/fuzz, built with the project: the inner
# build runs at every build and, as any Ninja build, redoes only what changed.
# They run as one test (label "fuzz"): tests/fuzz/run.sh runs each for
# FUZZ_SECONDS (default 20).
find_program(MF_FUZZ_CXX clang++-16)
if(MF_FUZZ_CXX)
  include(ExternalProject)
  ExternalProject_Add(fuzz_targets
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz
    BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${MF_FUZZ_CXX}
    INSTALL_COMMAND ""
    BUILD_ALWAYS TRUE)
  add_test(NAME fuzz COMMAND ${CMAKE_SOURCE_DIR}/tests/fuzz/run.sh)
  set_tests_properties(fuzz PROPERTIES
    LABELS fuzz RUN_SERIAL TRUE TIMEOUT 1800
    ENVIRONMENT "FUZZ_BUILD_DIR=${CMAKE_BINARY_DIR}/fuzz")
else()
  message(STATUS "clang++-16 not found: the fuzz targets are not built")
endif()
