# Every bench/<name>_bench.cpp is its own Google Benchmark program.
find_package(benchmark REQUIRED)
file(GLOB MF_BENCHES CONFIGURE_DEPENDS bench/*_bench.cpp)
foreach(src IN LISTS MF_BENCHES)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE morrowfell_app benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE
    MF_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MF_BINARY_DIR="${CMAKE_BINARY_DIR}")
endforeach()

# The floor under bench/live_road.mjs: a bare WebKitGTK page, nothing of ours.
add_executable(webkit_floor bench/webkit_floor.cpp)
target_link_libraries(webkit_floor PRIVATE PkgConfig::GTK)

# The start-up benchmark's floor (bench/startup.mjs): a bare WebKitGTK window.
add_executable(minimal_window bench/minimal_window.cpp)
target_link_libraries(minimal_window PRIVATE PkgConfig::GTK)

# Preloaded by bench/live_road.mjs to count full-size JPEG decodes.
add_library(decode_counter SHARED bench/decode_counter.c)
target_link_libraries(decode_counter PRIVATE PkgConfig::JPEG ${CMAKE_DL_LIBS})
