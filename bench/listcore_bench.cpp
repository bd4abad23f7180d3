// The hot parts of listing one area of 4,096 files against a FILES.BBS of
// 10,000 lines: scan, sort, load, description lookup (indexed and linear),
// and writing the area's block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_area.h"
#include "listcore/area_listing.h"
#include "listcore/description_index.h"
#include "listcore/file_table.h"
#include "listcore/list_run.h"

namespace {

constexpr std::size_t AREA_FILES = 4096;
constexpr std::size_t AREA_LINES = 10000;
constexpr listcore::ListProgram BENCH_PROGRAM{4, 38, true, listcore::EndOfRun::chimeThenDone};

const bench::BenchArea& area() { return bench::benchArea(AREA_FILES, AREA_LINES); }
std::string searchPattern() { return area().dosDirectory + "\\*.*"; }
std::string descriptionPath() { return area().dosDirectory + "\\FILES.BBS"; }

void BM_ScanDirectory(benchmark::State& state) {
    const std::string pattern = searchPattern();
    listcore::FileTable table;
    for (auto _ : state) {
        listcore::scanDirectory(table, pattern);
        benchmark::DoNotOptimize(table.count);
        listcore::releaseFileTable(table);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * AREA_FILES));
}
BENCHMARK(BM_ScanDirectory)->Unit(benchmark::kMillisecond);

// Sorts the table as the directory search yields it; restoring that order
// each time copies 4,096 references, a few microseconds.
void BM_SortFileTable(benchmark::State& state) {
    listcore::FileTable table;
    listcore::scanDirectory(table, searchPattern());
    const auto searchOrder = table.entries;
    for (auto _ : state) {
        table.entries = searchOrder;
        listcore::sortFileTable(table);
        benchmark::DoNotOptimize(table.entries.data());
    }
    if (!std::is_sorted(table.entries.begin(), table.entries.begin() + table.count,
                        [](const auto* a, const auto* b) { return entryName(*a) < entryName(*b); })) {
        state.SkipWithError("the table is not in name order");
    }
    listcore::releaseFileTable(table);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * AREA_FILES));
}
BENCHMARK(BM_SortFileTable)->Unit(benchmark::kMicrosecond);

void BM_LoadDescriptions(benchmark::State& state) {
    const std::string path = descriptionPath();
    listcore::DescriptionIndex index;
    for (auto _ : state) {
        listcore::loadDescriptions(index, path);
        benchmark::DoNotOptimize(index.lines.data());
        listcore::releaseDescriptions(index);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * area().descriptionLines.size()));
}
BENCHMARK(BM_LoadDescriptions)->Unit(benchmark::kMillisecond);

// Looks up every name of the area once, as writing its block does.
template <bool Linear>
void lookUpEveryName(benchmark::State& state) {
    listcore::DescriptionIndex index;
    listcore::loadDescriptions(index, descriptionPath());
    std::vector<listcore::DescriptionMatch> matches;
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& name : area().names) {
            if constexpr (Linear) {
                listcore::findDescriptionMatchesLinear(index, name, matches);
            } else {
                listcore::findDescriptionMatches(index, name, matches);
            }
            found += matches.size();
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * area().names.size()));
    listcore::releaseDescriptions(index);
}
void BM_LookupIndexed(benchmark::State& state) { lookUpEveryName<false>(state); }
void BM_LookupLinear(benchmark::State& state) { lookUpEveryName<true>(state); }
BENCHMARK(BM_LookupIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupLinear)->Unit(benchmark::kMillisecond);

// The whole block of a scanned, sorted, loaded area, into the null device so
// that only formatting and buffered writing are measured.
void BM_WriteAreaListing(benchmark::State& state) {
    listcore::ListRun run;
    run.program = &BENCH_PROGRAM;
    run.titleText = std::string(32, 'T');
    run.bbsName = "Benchmark Board";
    run.area.name = "Benchmark area";
    listcore::scanDirectory(run.files, searchPattern());
    listcore::sortFileTable(run.files);
    listcore::loadDescriptions(run.descriptions, descriptionPath());
    dos::createForWriting(run.listFile, "/dev/null");
    for (auto _ : state) {
        benchmark::DoNotOptimize(listcore::writeAreaListing(run));
    }
    dos::closeFile(run.listFile);
    listcore::releaseDescriptions(run.descriptions);
    listcore::releaseFileTable(run.files);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * AREA_FILES));
}
BENCHMARK(BM_WriteAreaListing)->Unit(benchmark::kMillisecond);

}  // namespace
