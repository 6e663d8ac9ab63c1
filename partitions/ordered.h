// Work in numbered batches on worker threads, taken up in batch order on the calling thread:
// results come out in the same order whatever the number of threads.
#pragma once

#include <cstddef>
#include <functional>

namespace partitions {

// Runs work(batch, slot, worker) for batch 0..nbatches-1 on threads worker threads (worker
// 0..threads-1) and commit(batch, slot) on the calling thread in batch order, each after its
// batch's work. At most window batches are worked ahead of the last commit; slot (batch % window)
// names the place of a batch's results. commit returns false to stop: no later batch is committed
// and the workers stop at their next batch. threads 1 runs everything on the calling thread.
void ordered_batches(int threads, size_t nbatches, size_t window,
                     const std::function<void(size_t batch, size_t slot, int worker)> &work,
                     const std::function<bool(size_t batch, size_t slot)> &commit);

// The same for batches that are filled one after the other (reading a file), on a thread of
// their own: fill(slot) fills the next batch into that slot and returns false when there is none
// left; each filled batch is worked on a worker thread and committed on the calling thread in the
// order of the filling. At most window batches are filled ahead of the last commit. commit
// returns false to stop. threads 1 runs everything on the calling thread.
void ordered_stream(int threads, size_t window, const std::function<bool(size_t slot)> &fill,
                    const std::function<void(size_t slot, int worker)> &work,
                    const std::function<bool(size_t slot)> &commit);

}  // namespace partitions
