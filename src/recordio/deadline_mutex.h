#ifndef ARI2XLS_RECORDIO_DEADLINE_MUTEX_H_
#define ARI2XLS_RECORDIO_DEADLINE_MUTEX_H_

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ari2xls {

/// A mutex whose lock can give up at a deadline, built from a mutex and a condition variable
/// rather than std::timed_mutex: the thread sanitizer sees every lock and unlock of it, where
/// it cannot see a timed mutex's lock with a deadline. Meets Lockable and TimedLockable.
class DeadlineMutex {
 public:
  /// Waits until the mutex is free and takes it.
  void lock() {
    std::unique_lock<std::mutex> guard(mutex_);
    released_.wait(guard, [this] { return !held_; });
    held_ = true;
  }
  /// Takes the mutex if it is free.
  bool try_lock() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (held_) return false;
    held_ = true;
    return true;
  }
  /// Waits until the mutex is free or `deadline` has passed: whether it was taken.
  template <class Clock, class Duration>
  bool try_lock_until(const std::chrono::time_point<Clock, Duration>& deadline) {
    std::unique_lock<std::mutex> guard(mutex_);
    if (!released_.wait_until(guard, deadline, [this] { return !held_; })) return false;
    held_ = true;
    return true;
  }
  /// Waits for at most `limit` until the mutex is free: whether it was taken.
  template <class Rep, class Period>
  bool try_lock_for(const std::chrono::duration<Rep, Period>& limit) {
    return try_lock_until(std::chrono::steady_clock::now() + limit);
  }
  /// Gives the mutex up.
  void unlock() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      held_ = false;
    }
    released_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
};

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_DEADLINE_MUTEX_H_
