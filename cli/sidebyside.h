#pragma once
// Jobs 0 .. count - 1 run side by side for the commands' large files, taken
// in order by threads of their own and by the calling thread while it waits.
// Each job writes only what is its own; once Wait(i) returns, what job i
// wrote may be read. The thread that made the jobs is the only one to call
// Wait. A job that throws (out of memory) has Wait(i) throw the same on the
// calling thread.
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class SideBySide {
 public:
  // Starts up to threads - 1 threads (fewer when fewer can be had or there
  // are fewer jobs; with none, Wait runs every job).
  SideBySide(std::size_t count, std::function<void(std::size_t)> job, std::size_t threads = Cores());
  // Lets the jobs begun finish, begins no more.
  ~SideBySide();
  SideBySide(const SideBySide&) = delete;
  SideBySide& operator=(const SideBySide&) = delete;

  // Returns once job i is done, running jobs here until it is.
  void Wait(std::size_t i);
  void WaitAll();
  std::size_t Count() const { return JobCount; }

  // The cores to use: those the process may run on, 1 to 16.
  static std::size_t Cores();
  // How many parts work of size units is worth cutting into: perPart units
  // at least each, and 1 to most.
  static std::size_t Parts(std::size_t size, std::size_t perPart, std::size_t most);

 private:
  // Takes the next job not begun and runs it; false when all are begun.
  bool RunNext();

  std::size_t JobCount;
  std::function<void(std::size_t)> Job;
  std::atomic<std::size_t> Next{0};
  std::unique_ptr<std::atomic<int>[]> Done;
  std::unique_ptr<std::exception_ptr[]> Failed;  // each written before its Done
  std::vector<std::thread> Threads;
};
