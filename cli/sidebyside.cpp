#include "cli/sidebyside.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <utility>

SideBySide::SideBySide(std::size_t count, std::function<void(std::size_t)> job, std::size_t threads)
    : JobCount(count), Job(std::move(job)), Done(new std::atomic<int>[count]()),
      Failed(new std::exception_ptr[count]) {
  const std::size_t helpers = std::min(threads, count) > 1 ? std::min(threads, count) - 1 : 0;
  Threads.reserve(helpers);
  for (std::size_t t = 0; t < helpers; ++t) {
    try {
      Threads.emplace_back([this] {
        while (RunNext()) {
        }
      });
    } catch (const std::system_error&) {
      break;  // the jobs are shared by the threads there are
    }
  }
}

SideBySide::~SideBySide() {
  // Must come before the joins: it makes RunNext return false, which ends the helpers' loops.
  Next.store(JobCount);
  for (std::thread& thread : Threads) thread.join();
}

bool SideBySide::RunNext() {
  const std::size_t i = Next.fetch_add(1);
  if (i >= JobCount) return false;
  // An exception must not leave a thread of its own: that would end the
  // process.
  try {
    Job(i);
  } catch (...) {
    Failed[i] = std::current_exception();
  }
  Done[i].store(1, std::memory_order_release);
  Done[i].notify_all();
  return true;
}

void SideBySide::Wait(std::size_t i) {
  while (Done[i].load(std::memory_order_acquire) == 0) {
    if (!RunNext()) Done[i].wait(0, std::memory_order_acquire);
  }
  if (Failed[i]) std::rethrow_exception(Failed[i]);
}

void SideBySide::WaitAll() {
  for (std::size_t i = 0; i < JobCount; ++i) Wait(i);
}

std::size_t SideBySide::Cores() {
  // The cores this process may run on (taskset, a container's cpuset), not
  // the machine's: more threads than those only take turns.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  std::size_t cores = std::thread::hardware_concurrency();
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = static_cast<std::size_t>(CPU_COUNT(&allowed));
  return std::clamp<std::size_t>(cores, 1, 16);
}

std::size_t SideBySide::Parts(std::size_t size, std::size_t perPart, std::size_t most) {
  // Rounds down: 250 units at 100 per part give 2 parts. perPart must not be 0.
  return std::clamp<std::size_t>(size / perPart, 1, std::max<std::size_t>(most, 1));
}
