# Every tests/<name>_test.cpp is its own test program (one broken area does not
# hide the others). Programs under tests/gtk/ also link the GTK layer.
# `native_tests` builds every test program and what they run, without the
# product or the benchmarks.
find_package(GTest REQUIRED)
include(GoogleTest)

add_custom_target(native_tests)
add_dependencies(native_tests morrowfell-invoke)  # invoke_test runs it

file(GLOB MF_TEST_SUPPORT CONFIGURE_DEPENDS tests/support/*.cpp)
add_library(morrowfell_test_support STATIC ${MF_TEST_SUPPORT})
target_include_directories(morrowfell_test_support PUBLIC tests)
target_link_libraries(morrowfell_test_support PUBLIC morrowfell_app morrowfell_framework_headless
  PkgConfig::JPEG PkgConfig::PNG GTest::gtest GTest::gmock)

file(GLOB MF_CORE_TESTS CONFIGURE_DEPENDS tests/*_test.cpp)
foreach(src IN LISTS MF_CORE_TESTS)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE morrowfell_test_support GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    MF_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MF_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)
  add_dependencies(native_tests ${name})
endforeach()
# Two tests read what the build generates: the configuration's values, and the
# asset table beside the dist/ it was made from.
target_link_libraries(app_config_test PRIVATE morrowfell_config)
target_link_libraries(asset_table_test PRIVATE morrowfell_assets)
target_compile_definitions(asset_table_test PRIVATE MF_DIST_DIR="${MF_DIST_DIR}")

# Under the sanitizers, the GTK programs run without the leak check: GLib,
# GTK, D-Bus and fontconfig keep allocations for the whole process, and their
# stacks (libraries built without frame pointers) cannot tell theirs from
# ours. Memory errors and undefined behaviour are still caught.
set(MF_GTK_TEST_ENV "")
if(MORROWFELL_SANITIZE)
  set(MF_GTK_TEST_ENV ENVIRONMENT ASAN_OPTIONS=detect_leaks=0)
endif()
file(GLOB MF_GTK_TESTS CONFIGURE_DEPENDS tests/gtk/*_test.cpp)
foreach(src IN LISTS MF_GTK_TESTS)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE morrowfell_test_support morrowfell_framework_gtk GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    MF_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MF_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # One X display serves every GTK test: one at a time, or a window of one
  # test takes the keyboard from a window another test is watching.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300 RESOURCE_LOCK x_display ${MF_GTK_TEST_ENV})
  add_dependencies(native_tests ${name})
endforeach()

# The fuzz runs and the install checks belong to the product build; a
# sanitizer build runs the test programs only.
if(NOT MORROWFELL_SANITIZE)
  include(${CMAKE_SOURCE_DIR}/cmake/fuzz.cmake)

  # The install tree: launcher, icons, metainfo; the validators accept them.
  add_test(NAME install_tree COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/install_tree_test.sh ${CMAKE_BINARY_DIR})
  # The Debian package: dependencies, apt resolution, the unpacked program starts.
  add_test(NAME debian_package COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/package_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(debian_package PROPERTIES LABELS package TIMEOUT 600)
endif()
