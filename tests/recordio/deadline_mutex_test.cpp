#include "recordio/deadline_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace ari2xls {
namespace {

TEST(DeadlineMutexTest, TakenByOneThreadAtATime) {
  // Threads that take it at once, some waiting for it, some giving up at a deadline, some only
  // trying: every increment made under it counts, and nobody is ever inside with another.
  DeadlineMutex mutex;
  long counter = 0;
  std::atomic<int> inside = 0;
  std::atomic<bool> overlapped = false;
  std::atomic<long> taken = 0;
  constexpr int kThreads = 6;
  constexpr int kRounds = 20000;
  const auto work = [&] {
    if (inside.fetch_add(1) != 0) overlapped = true;
    ++counter;
    inside.fetch_sub(1);
    taken.fetch_add(1);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        switch ((t + i) % 3) {
          case 0: {
            std::lock_guard<DeadlineMutex> lock(mutex);
            work();
            break;
          }
          case 1: {
            std::unique_lock<DeadlineMutex> lock(mutex, std::chrono::microseconds(i % 5));
            if (lock.owns_lock()) work();
            break;
          }
          default: {
            std::unique_lock<DeadlineMutex> lock(mutex, std::try_to_lock);
            if (lock.owns_lock()) work();
            break;
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(overlapped);
  std::lock_guard<DeadlineMutex> lock(mutex);
  EXPECT_EQ(counter, taken.load());
  EXPECT_GE(counter, static_cast<long>(kThreads) * kRounds / 3);
}

TEST(DeadlineMutexTest, AHeldMutexIsRefusedUntilItsRelease) {
  DeadlineMutex mutex;
  mutex.lock();
  std::thread other([&] {
    EXPECT_FALSE(mutex.try_lock());
    EXPECT_FALSE(mutex.try_lock_until(std::chrono::steady_clock::now()));
    // A deadline passed while waiting leaves the mutex as it was.
    EXPECT_FALSE(mutex.try_lock_for(std::chrono::milliseconds(20)));
  });
  other.join();
  mutex.unlock();
  std::thread taker([&] {
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
    EXPECT_TRUE(mutex.try_lock_until(std::chrono::steady_clock::now()));
    mutex.unlock();
  });
  taker.join();
}

TEST(DeadlineMutexTest, AWaiterIsWokenByTheRelease) {
  // Waiters without a deadline and with a far one, blocked while the mutex is held, each take
  // it once it is released: no release is lost, also after a waiter that gave up.
  DeadlineMutex mutex;
  for (int round = 0; round < 50; ++round) {
    mutex.lock();
    std::atomic<int> started = 0;
    std::atomic<int> done = 0;
    std::thread givingUp([&] {
      ++started;
      if (mutex.try_lock_for(std::chrono::microseconds(round))) mutex.unlock();
    });
    std::thread waiting([&] {
      ++started;
      std::lock_guard<DeadlineMutex> lock(mutex);
      ++done;
    });
    std::thread patient([&] {
      ++started;
      if (mutex.try_lock_for(std::chrono::hours(1))) {
        ++done;
        mutex.unlock();
      }
    });
    while (started.load() < 3) std::this_thread::yield();
    givingUp.join();
    mutex.unlock();
    waiting.join();
    patient.join();
    EXPECT_EQ(done.load(), 2) << round;
  }
}

}  // namespace
}  // namespace ari2xls
