#include "listcore/run/area_pipeline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/dos/dos_errors.h"
#include "runtime/dos/heap.h"
#include "runtime/process/worker_errors.h"
#include "runtime/process/worker_threads.h"

namespace listcore {
namespace {

// The described area prepared and written on the calling thread, then
// released again.
void prepareAndWrite(const AreaFlow& flow, const PrepareSettings& settings, int number, PreparedArea& area) {
    prepareArea(area, settings);
    flow.writeArea(number, area);
    releasePreparedArea(area);
}

void runAreasInTurn(const AreaFlow& flow, const PrepareSettings& settings) {
    PreparedArea area;
    for (int number = 1; number <= flow.areaCount; ++number) {
        flow.reachArea(number);
        area.spec = flow.describeArea(number);
        flow.startArea(number, area.spec);
        prepareAndWrite(flow, settings, number, area);
    }
}

// --- The pipeline ---------------------------------------------------------

// One area on its way from its description to its outputs. Once written
// its files and lines come back here and an idle worker releases them, off
// the writing thread.
struct AreaSlot {
    PreparedArea area;
    std::optional<dos::CapturedError> describeFailure;  // describing it failed
    std::optional<dos::CapturedError> failure;          // scanning or loading it failed
    bool ready = false;                                 // the worker is done with it
    bool written = false;                               // written, its blocks not yet released
    bool releasing = false;                             // a worker is releasing them
    std::size_t heldBytes = 0;                          // memory it holds from prepared until released
};

// Tasks of one parallelFor, run by its caller and by idle workers.
struct SharedTasks {
    const std::function<void(std::size_t)>* task = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    int helpers = 0;  // threads other than the caller inside runTasks; under the mutex
};

void runTasks(SharedTasks& tasks) {
    for (std::size_t i = tasks.next.fetch_add(1); i < tasks.count; i = tasks.next.fetch_add(1)) (*tasks.task)(i);
}

struct Pipeline {
    explicit Pipeline(int jobCount) : jobs(jobCount) {
        // A ring of jobs + 1 slots: the area being written and the jobs areas
        // after it, being prepared or waiting for the writer.
        for (int i = 0; i <= jobs; ++i) slots.push_back(std::make_unique<AreaSlot>());
    }
    AreaSlot& slot(int number) { return *slots[static_cast<std::size_t>(number % (jobs + 1))]; }

    const int jobs;
    const PrepareSettings* settings = nullptr;
    std::vector<std::unique_ptr<AreaSlot>> slots;
    std::mutex mutex;
    std::condition_variable workChanged;  // an area to prepare, tasks to help with, or the end
    std::condition_variable areaReady;    // an area is prepared
    std::condition_variable helpersLeft;  // a helper has left some caller's tasks
    int describedAreas = 0;               // areas whose specs are in their slots
    bool describeFailed = false;          // describing stopped at a failure; the writing thread's alone
    int nextToPrepare = 1;
    int writing = 0;              // the area the writer waits for or writes
    int preparing = 0;            // areas workers are preparing now
    std::size_t heldBytes = 0;    // memory the prepared areas not yet released hold
    std::size_t largestArea = 0;  // the most memory an area took while prepared so far
    int firstFailure = INT_MAX;   // no area after it needs preparing
    bool ending = false;
    std::vector<SharedTasks*> openTasks;  // tasks with some not yet started
    std::atomic<int> idleWorkers{0};      // workers waiting for work; changed under the mutex
};

// Runs tasks of another thread's parallelFor; called and returns with the
// lock held.
void helpWithTasks(Pipeline& pipeline, std::unique_lock<std::mutex>& lock) {
    SharedTasks& tasks = *pipeline.openTasks.front();
    if (tasks.next.load() >= tasks.count) {
        std::erase(pipeline.openTasks, &tasks);
        return;
    }
    ++tasks.helpers;
    lock.unlock();
    runTasks(tasks);
    lock.lock();
    if (--tasks.helpers == 0) pipeline.helpersLeft.notify_all();
}

// Areas are prepared ahead of the writer's need only while the memory of
// the areas in flight stays within this: those prepared and not yet
// released (the one being written among them) as they hold it, and each
// one under way, the next included, as much as the largest area so far took
// while it was prepared. A board of huge description files holds fewer
// areas than jobs + 1, and the run's memory does not grow with the jobs.
constexpr std::size_t AREAS_IN_FLIGHT_BYTES = 32u << 20;

// What an area is taken to hold while none has been measured yet: a full
// table of files and the description lines a run keeps for them take about
// a quarter of this. With it a few areas start side by side at once instead
// of one alone, and a board of areas larger than the guess holds at most a
// few of them before their real size counts.
constexpr std::size_t UNMEASURED_AREA_BYTES = 8u << 20;

// A task slower than this (a batch of stats on storage where each is a
// round trip) is worth handing out; below it, on local disks and a warm
// cache, waking other threads costs more than the tasks themselves.
constexpr std::chrono::microseconds TASK_WORTH_SHARING{1000};
// Quicker tasks are handed out too while some worker has nothing else to do
// (the first area, whose size the memory bound waits for, and the last ones)
// when this many are left: enough to pay for waking it.
constexpr std::size_t TASKS_WORTH_WAKING_IDLE = 16;

void parallelFor(Pipeline& pipeline, std::size_t count, const std::function<void(std::size_t)>& task) {
    if (count == 0) return;
    const auto start = std::chrono::steady_clock::now();
    task(0);
    const bool slow = std::chrono::steady_clock::now() - start >= TASK_WORTH_SHARING;
    const bool idleHelp = count > TASKS_WORTH_WAKING_IDLE && pipeline.idleWorkers.load() > 0;
    if (!slow && !idleHelp) {
        for (std::size_t i = 1; i < count; ++i) task(i);
        return;
    }
    SharedTasks tasks;
    tasks.task = &task;
    tasks.count = count;
    tasks.next = 1;
    {
        const std::lock_guard lock(pipeline.mutex);
        pipeline.openTasks.push_back(&tasks);
        pipeline.workChanged.notify_all();
    }
    runTasks(tasks);
    std::unique_lock lock(pipeline.mutex);
    std::erase(pipeline.openTasks, &tasks);
    pipeline.helpersLeft.wait(lock, [&] { return tasks.helpers == 0; });
}

// Gives an area's blocks back, and its index's working space too: a slot
// holds only what its current area needs.
void releaseSlot(AreaSlot& slot) { releasePreparedArea(slot.area, true); }

void prepare(Pipeline& pipeline, int number, AreaSlot& prepared) {
    const dos::ParallelFor spread = [&pipeline](std::size_t count, const std::function<void(std::size_t)>& task) {
        parallelFor(pipeline, count, task);
    };
    try {
        prepareArea(prepared.area, *pipeline.settings, &spread);
    } catch (dos::CapturedError& error) {
        releaseSlot(prepared);
        prepared.failure = std::move(error);
        const std::lock_guard lock(pipeline.mutex);
        pipeline.firstFailure = std::min(pipeline.firstFailure, number);
    }
}

// A written area whose blocks nobody releases yet.
AreaSlot* writtenArea(Pipeline& pipeline) {
    for (const std::unique_ptr<AreaSlot>& prepared : pipeline.slots) {
        if (prepared->written && !prepared->releasing) return prepared.get();
    }
    return nullptr;
}

// Whether the next area may be prepared now: it is described, its slot
// is free, and the writer needs it or memory allows reading ahead. Until one
// area is done its size is unknown, and each under way counts as
// UNMEASURED_AREA_BYTES.
bool mayPrepareNext(Pipeline& pipeline) {
    const int number = pipeline.nextToPrepare;
    if (number > pipeline.describedAreas || number >= pipeline.firstFailure || pipeline.slot(number).written) {
        return false;
    }
    if (number <= pipeline.writing) return true;
    const std::size_t perArea = pipeline.largestArea == 0 ? UNMEASURED_AREA_BYTES : pipeline.largestArea;
    const std::size_t expected = static_cast<std::size_t>(pipeline.preparing + 1) * perArea;
    return pipeline.heldBytes + expected <= AREAS_IN_FLIGHT_BYTES;
}

// Whether an idle worker would find something to do now.
bool workWaits(Pipeline& pipeline) {
    return !pipeline.openTasks.empty() || pipeline.ending || writtenArea(pipeline) != nullptr ||
           mayPrepareNext(pipeline);
}

// Idle workers are woken one at a time: a worker that takes work wakes the
// next while more is waiting, so that a change wakes as many as it has work
// for, not all of them to find none.
void wakeAnotherIfWorkWaits(Pipeline& pipeline) {
    if (workWaits(pipeline)) pipeline.workChanged.notify_one();
}

void work(Pipeline& pipeline) {
    dos::prepareWorkerThread();
    // Every runtime error here, out of memory included, waits for the writer.
    const dos::RuntimeErrorCapture capture;
    std::unique_lock lock(pipeline.mutex);
    for (;;) {
        AreaSlot* written = nullptr;
        if (!pipeline.openTasks.empty()) {
            helpWithTasks(pipeline, lock);
        } else if (pipeline.ending) {
            return;
        } else if ((written = writtenArea(pipeline)) != nullptr) {
            written->releasing = true;
            wakeAnotherIfWorkWaits(pipeline);
            lock.unlock();
            releaseSlot(*written);
            lock.lock();
            pipeline.heldBytes -= std::exchange(written->heldBytes, 0);
            written->written = written->releasing = false;
            pipeline.workChanged.notify_one();
        } else if (mayPrepareNext(pipeline)) {
            const int number = pipeline.nextToPrepare++;
            AreaSlot& prepared = pipeline.slot(number);
            ++pipeline.preparing;
            wakeAnotherIfWorkWaits(pipeline);
            lock.unlock();
            prepare(pipeline, number, prepared);
            const std::size_t held = preparedAreaMemoryBytes(prepared.area);
            const std::size_t peak = peakPreparedAreaBytes(prepared.area);
            lock.lock();
            --pipeline.preparing;
            prepared.heldBytes = held;
            pipeline.heldBytes += held;
            // At least a byte, so that an empty first area still counts as done.
            pipeline.largestArea = std::max({pipeline.largestArea, peak, std::size_t{1}});
            prepared.ready = true;
            pipeline.workChanged.notify_one();
            pipeline.areaReady.notify_all();
        } else {
            ++pipeline.idleWorkers;
            pipeline.workChanged.wait(lock);
            --pipeline.idleWorkers;
        }
    }
}

// Describes the areas up to last into their slots. A failure is kept with
// its area, and nothing after it is described.
void describeAhead(Pipeline& pipeline, const AreaFlow& flow, int last) {
    while (pipeline.describedAreas < last) {
        const int number = pipeline.describedAreas + 1;
        AreaSlot& prepared = pipeline.slot(number);
        prepared.ready = false;
        prepared.failure.reset();
        prepared.describeFailure.reset();
        try {
            const dos::RuntimeErrorCapture capture;
            prepared.area.spec = flow.describeArea(number);
        } catch (dos::CapturedError& error) {
            prepared.describeFailure = std::move(error);
            pipeline.describeFailed = true;
            return;
        }
        const std::lock_guard lock(pipeline.mutex);
        pipeline.describedAreas = number;
        pipeline.workChanged.notify_one();
    }
}

// Waits until the area's worker is done.
void waitUntilReady(Pipeline& pipeline, int number, const AreaSlot& prepared) {
    std::unique_lock lock(pipeline.mutex);
    pipeline.writing = number;
    pipeline.workChanged.notify_one();
    pipeline.areaReady.wait(lock, [&] { return prepared.ready; });
}

// Hands the written area's blocks to the workers for release.
void handBack(Pipeline& pipeline, AreaSlot& prepared) {
    const std::lock_guard lock(pipeline.mutex);
    prepared.written = true;
    pipeline.workChanged.notify_one();
}

// The workers that could be started, up to jobs of them (a process limit or
// a small address-space limit may allow fewer).
std::vector<std::thread> startWorkers(Pipeline& pipeline, int jobs) {
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(jobs));
    try {
        for (int i = 0; i < jobs; ++i) workers.emplace_back(work, std::ref(pipeline));
    } catch (const std::system_error&) {
    }
    return workers;
}

void stopWorkers(Pipeline& pipeline, std::vector<std::thread>& workers) {
    {
        const std::lock_guard lock(pipeline.mutex);
        pipeline.ending = true;
        pipeline.workChanged.notify_all();
    }
    for (std::thread& worker : workers) worker.join();
}

void releaseSlots(Pipeline& pipeline) {
    for (const std::unique_ptr<AreaSlot>& prepared : pipeline.slots) {
        releaseSlot(*prepared);
        prepared->heldBytes = 0;
    }
    pipeline.heldBytes = 0;
}

// True when the area was described ahead into its slot (or failed to be).
bool describedAhead(const Pipeline& pipeline, int number) {
    return number <= pipeline.describedAreas || (pipeline.describeFailed && number == pipeline.describedAreas + 1);
}

void runAreasInPipeline(const AreaFlow& flow, const PrepareSettings& settings, int jobs) {
    Pipeline pipeline(jobs);
    pipeline.settings = &settings;
    dos::prepareHeapForThreads(jobs + 1);
    std::vector<std::thread> workers = startWorkers(pipeline, jobs);
    if (workers.empty()) {
        runAreasInTurn(flow, settings);
        return;
    }

    // Set once a worker ran out of memory: the areas held ahead may be what
    // exhausted it, so from that area on the run goes one area at a time, as
    // with one job, and fails only where one job would.
    bool inTurn = false;
    PreparedArea inTurnArea;
    for (int number = 1; number <= flow.areaCount; ++number) {
        if (!inTurn && !pipeline.describeFailed) describeAhead(pipeline, flow, std::min(flow.areaCount, number + jobs));
        flow.reachArea(number);
        AreaSlot& prepared = pipeline.slot(number);
        PreparedArea& area = inTurn ? inTurnArea : prepared.area;
        if (describedAhead(pipeline, number)) {
            if (prepared.describeFailure) dos::raiseCapturedError(*prepared.describeFailure);
            if (inTurn) area.spec = prepared.area.spec;
        } else {
            area.spec = flow.describeArea(number);
        }
        flow.startArea(number, area.spec);
        if (!inTurn) {
            waitUntilReady(pipeline, number, prepared);
            if (prepared.failure && prepared.failure->number == dos::ERROR_HEAP_OVERFLOW) {
                inTurn = true;
                stopWorkers(pipeline, workers);
                releaseSlots(pipeline);
                inTurnArea.spec = prepared.area.spec;
            } else if (prepared.failure) {
                dos::raiseCapturedError(*prepared.failure);
            }
        }
        if (inTurn) {
            prepareAndWrite(flow, settings, number, inTurnArea);
            continue;
        }
        flow.writeArea(number, prepared.area);
        handBack(pipeline, prepared);
    }
    if (!inTurn) stopWorkers(pipeline, workers);
    releaseSlots(pipeline);
}

}  // namespace

int resolveJobs(int requested) {
    if (requested > 0) return requested;
    return std::min(dos::usableCoreCount(), MAX_DEFAULT_JOBS);
}

void runAreas(const AreaFlow& flow, const PrepareSettings& settings, int jobs) {
    if (jobs <= 1 || flow.areaCount <= 0) {
        runAreasInTurn(flow, settings);
    } else {
        runAreasInPipeline(flow, settings, jobs);
    }
}

}  // namespace listcore
