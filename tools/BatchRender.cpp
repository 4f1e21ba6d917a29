/*
 * Renders a list of inputs on several threads and returns how many failed. The jobs are first
 * checked in turn on the calling thread; then the workers, the caller among them, claim jobs by
 * advancing a shared index under one mutex, render without it, and take it again to store the
 * result and print. The job vector is complete before a thread starts, so its size and the
 * pointers into it stay fixed.
 */
#include "BatchRender.h"

#include "RenderReport.h"
#include "ToolError.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

namespace orvane::tool {

namespace {

struct Job {
    RenderRequest request;
    std::string lines; // what to print once it is done
    bool failed = false;
    bool done = false;
};

} // namespace

// hardware_concurrency returns 0 when the count is unknown.
unsigned defaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

int renderBatch(const std::vector<BatchItem> &items, const RenderRequest &shared, const BatchOptions &options,
                const host::ModuleLibrary &library) {
    std::vector<Job> batch;
    for (const BatchItem &item : items) {
        Job job{shared};
        job.request.inputPath = item.input;
        job.request.outputPath = item.output;
        batch.push_back(std::move(job));
    }
    // Everything is checked before the first render, and told at once.
    for (Job &job : batch) {
        try {
            checkRender(job.request, library);
        } catch (const ToolError &failure) {
            // Marking it done makes the workers pass over it and lets printFinished move beyond
            // it; its lines stay empty because the error is printed here.
            job.failed = job.done = true;
            std::fprintf(stderr, "orvane: error: %s\n", failure.what());
        }
    }

    std::mutex lock;
    std::size_t nextToPrint = 0;
    // If the third of three jobs ends first, the loop stops at the first and prints nothing; the
    // third's lines wait until both others are done.
    auto printFinished = [&] { // under lock: each file's lines together, in the order given
        for (; nextToPrint < batch.size() && batch[nextToPrint].done; ++nextToPrint)
            std::fputs(batch[nextToPrint].lines.c_str(), stderr);
    };
    std::size_t next = 0;
    auto work = [&] {
        while (true) {
            Job *job = nullptr;
            {
                const std::lock_guard<std::mutex> hold(lock);
                while (next < batch.size() && batch[next].done)
                    ++next;
                if (next == batch.size())
                    return;
                job = &batch[next++];
            }
            std::string lines;
            bool failed = false;
            // An exception that left a thread would end the whole program, so a failure becomes
            // this job's text instead.
            try {
                const RenderSummary summary = render(job->request, library);
                lines = renderReport(job->request.inputPath, job->request.outputPath, summary, job->request.automation,
                                     options.quiet);
                if (options.strict && !summary.warnings.empty()) {
                    failed = true;
                    lines += "orvane: error: --strict: " + job->request.inputPath + " raised " +
                             plural(static_cast<long long>(summary.warnings.size()), "warning") + "\n";
                }
            } catch (const std::exception &caught) {
                failed = true;
                lines += std::string("orvane: error: ") + caught.what() + "\n";
            }
            const std::lock_guard<std::mutex> hold(lock);
            job->lines = std::move(lines);
            job->failed = failed;
            job->done = true;
            printFinished();
        }
    };
    std::vector<std::thread> workers;
    // With 8 jobs allowed and 3 inputs this gives 3, of which 2 are started below, since the
    // calling thread is the third. An empty batch starts none, and work returns at once.
    const unsigned threads = std::min<unsigned>(std::max(1u, options.jobs), static_cast<unsigned>(batch.size()));
    for (unsigned worker = 1; worker < threads; ++worker)
        workers.emplace_back(work);
    work();
    for (std::thread &worker : workers)
        worker.join();

    // Counts failed checks and failed renders alike; the joins above let it read the jobs without
    // the lock.
    const auto failures = std::count_if(batch.begin(), batch.end(), [](const Job &job) { return job.failed; });
    if (failures > 0)
        std::fprintf(stderr, "orvane: error: %lld of %s failed; the rest were rendered\n",
                     static_cast<long long>(failures), plural(static_cast<long long>(batch.size()), "input").c_str());
    else if (!options.quiet)
        std::fprintf(stderr, "orvane: %s rendered, none failed\n",
                     plural(static_cast<long long>(batch.size()), "input").c_str());
    return static_cast<int>(failures);
}

} // namespace orvane::tool
