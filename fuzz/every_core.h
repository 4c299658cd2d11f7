#pragma once
// The long exhaustive runs share one way of going over a range on every
// core: [0, count) cut into one even part per hardware thread.
#include <cstdint>
#include <thread>
#include <vector>

// Calls part(t, begin, end) on thread t for each part, and returns once all
// are done. Returns the number of parts.
template <class Part>
unsigned OnEveryCore(uint64_t count, Part part) {
  unsigned threads = std::thread::hardware_concurrency();
  if (threads == 0) threads = 4;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&part, t, threads, count] { part(t, count * t / threads, count * (t + 1) / threads); });
  }
  for (std::thread& th : pool) th.join();
  return threads;
}
