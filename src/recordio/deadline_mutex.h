#ifndef ARI2XLS_RECORDIO_DEADLINE_MUTEX_H_
#define ARI2XLS_RECORDIO_DEADLINE_MUTEX_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ari2xls {

/// A mutex whose lock can give up at a deadline, built from an atomic state, a mutex and a
/// condition variable rather than std::timed_mutex: the thread sanitizer sees the order every
/// lock and unlock of it makes, where it cannot see a timed mutex's lock with a deadline. A lock
/// that finds it free and the unlock of a lock nobody waited for are one atomic operation each;
/// only a thread that has to wait takes the inner mutex. Meets Lockable and TimedLockable.
class DeadlineMutex {
 public:
  /// Waits until the mutex is free and takes it.
  void lock() {
    if (try_lock()) return;
    std::unique_lock<std::mutex> guard(mutex_);
    released_.wait(guard, [this] { return takeAsWaiter(); });
  }
  /// Takes the mutex if it is free.
  bool try_lock() {
    State expected = State::kFree;
    return state_.compare_exchange_strong(expected, State::kHeld, std::memory_order_acquire,
                                          std::memory_order_relaxed);
  }
  /// Waits until the mutex is free or `deadline` has passed: whether it was taken.
  template <class Clock, class Duration>
  bool try_lock_until(const std::chrono::time_point<Clock, Duration>& deadline) {
    if (try_lock()) return true;
    std::unique_lock<std::mutex> guard(mutex_);
    return released_.wait_until(guard, deadline, [this] { return takeAsWaiter(); });
  }
  /// Waits for at most `limit` until the mutex is free: whether it was taken.
  template <class Rep, class Period>
  bool try_lock_for(const std::chrono::duration<Rep, Period>& limit) {
    return try_lock_until(std::chrono::steady_clock::now() + limit);
  }
  /// Gives the mutex up.
  void unlock() {
    if (state_.exchange(State::kFree, std::memory_order_release) != State::kWaitedFor) return;
    // A waiter marked the state under the inner mutex before it began to wait: taking the mutex
    // here waits until it does wait, so that the notification cannot come before its wait.
    { std::lock_guard<std::mutex> guard(mutex_); }
    // All of them: one that gives up at its deadline must not take the wake-up from another.
    released_.notify_all();
  }

 private:
  enum class State { kFree, kHeld, kWaitedFor };

  /// Under mutex_: takes the mutex if it is free, and in any case marks it as waited for, so
  /// that its next unlock wakes the waiters (once more than needed if this one took it).
  bool takeAsWaiter() {
    return state_.exchange(State::kWaitedFor, std::memory_order_acquire) == State::kFree;
  }

  std::atomic<State> state_{State::kFree};
  std::mutex mutex_;
  std::condition_variable released_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_DEADLINE_MUTEX_H_
