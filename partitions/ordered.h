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

}  // namespace partitions
