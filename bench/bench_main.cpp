// The entry of the benchmark program: every bench/*.cpp registers its benchmarks, and each
// benchmark prints the ratios it measures as "ratio: NAME VALUE" lines.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
