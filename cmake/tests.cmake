# Every tests/<name>_test.cpp is its own test program (one broken area does not
# hide the others). Programs under tests/gtk/ also link the GTK layer.
find_package(GTest REQUIRED)
include(GoogleTest)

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
endforeach()

file(GLOB MF_GTK_TESTS CONFIGURE_DEPENDS tests/gtk/*_test.cpp)
foreach(src IN LISTS MF_GTK_TESTS)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE morrowfell_test_support morrowfell_framework_gtk GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    MF_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MF_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)
endforeach()
include(${CMAKE_SOURCE_DIR}/cmake/fuzz.cmake)

# The install tree: launcher, icons, metainfo; the validators accept them.
add_test(NAME install_tree COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/install_tree_test.sh ${CMAKE_BINARY_DIR})
# The Debian package: dependencies, apt resolution, the unpacked program starts.
add_test(NAME debian_package COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/package_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(debian_package PROPERTIES LABELS package TIMEOUT 600)
