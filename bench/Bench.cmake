# The benchmark's tools, built with the rest of the program so that they never fall behind it:
#   reelpack_bench_trees    writes the trees the benchmark runs on, with the fixture writer
#   reelpack_bench_measure  runs a command several times and reports its median wall time and the
#                           peak memory of the child
# bench/run.sh builds them in Release, runs the benchmark and writes bench/RESULTS.md.

add_executable(reelpack_bench_trees ${PROJECT_SOURCE_DIR}/bench/BenchTrees.cpp)
target_link_libraries(reelpack_bench_trees PRIVATE reelpack_fixtures)

add_executable(reelpack_bench_measure ${PROJECT_SOURCE_DIR}/bench/Measure.cpp)
