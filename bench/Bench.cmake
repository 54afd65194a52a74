# The benchmark's tools, built with the rest of the program so that they never fall behind it:
#   reelpack_bench_trees    writes the trees the benchmark runs on, with the fixture writer
#   reelpack_bench_measure  runs commands in rounds and reports each run's wall time and the peak
#                           memory of the child
#   reelpack_copy_floor, reelpack_verify_floor, reelpack_create_floor
#                           the least each mode's job takes on this host, ReelPack's yardsticks
# bench/run.sh builds them in Release, runs the benchmark and writes bench/RESULTS.md.

add_executable(reelpack_bench_trees ${PROJECT_SOURCE_DIR}/bench/BenchTrees.cpp)
target_link_libraries(reelpack_bench_trees PRIVATE reelpack_fixtures)

add_executable(reelpack_bench_measure ${PROJECT_SOURCE_DIR}/bench/Measure.cpp)

# The floors share the project's owning descriptor and nothing else of it.
add_library(reelpack_floor_steps STATIC ${PROJECT_SOURCE_DIR}/bench/FloorSteps.cpp)
target_include_directories(reelpack_floor_steps PUBLIC ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/src)
foreach(floor Copy Verify Create)
  string(TOLOWER ${floor} mode)
  add_executable(reelpack_${mode}_floor ${PROJECT_SOURCE_DIR}/bench/${floor}Floor.cpp)
  target_link_libraries(reelpack_${mode}_floor PRIVATE reelpack_floor_steps)
endforeach()

# The floors' own tests: each floor does its whole job, and no more host calls than it says.
if(REELPACK_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(bench_floor_tests ${PROJECT_SOURCE_DIR}/bench/FloorProgramsTest.cpp)
  target_link_libraries(bench_floor_tests PRIVATE reelpack_fixtures GTest::gtest_main)
  target_compile_definitions(bench_floor_tests PRIVATE
    REELPACK_COPY_FLOOR="$<TARGET_FILE:reelpack_copy_floor>"
    REELPACK_VERIFY_FLOOR="$<TARGET_FILE:reelpack_verify_floor>"
    REELPACK_CREATE_FLOOR="$<TARGET_FILE:reelpack_create_floor>")
  add_dependencies(bench_floor_tests reelpack_copy_floor reelpack_verify_floor reelpack_create_floor)
  gtest_discover_tests(bench_floor_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS bench)
endif()
