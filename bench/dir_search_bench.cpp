// The host directory search under the scan: one area of 4,096 files.
#include <benchmark/benchmark.h>

#include "bench_area.h"
#include "runtime/dos/dir_search.h"

namespace {

void BM_DirectorySearch(benchmark::State& state) {
    const bench::BenchArea& area = bench::benchArea(static_cast<std::size_t>(state.range(0)), 10000);
    const std::string pattern = area.dosDirectory + "\\*.*";
    std::size_t found = 0;
    for (auto _ : state) {
        dos::DirSearch search;
        dos::DirEntryInfo entry;
        found = 0;
        for (bool more = dos::findFirst(search, pattern, dos::ATTR_ARCHIVE, entry); more;
             more = dos::findNext(search, entry)) {
            ++found;
        }
        benchmark::DoNotOptimize(found);
    }
    if (found != area.names.size()) state.SkipWithError("the search missed files");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * found));
}
BENCHMARK(BM_DirectorySearch)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
