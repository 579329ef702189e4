// Jobs done on worker threads while their maker goes on, each job's last step taken in the order
// the jobs came. As many workers as asked for and the system starts; with none, each job is done
// as it is added, on the maker's thread. At most two jobs a worker are held at once (waiting,
// worked on, or done and waiting for the jobs before them) and at most `budget` bytes of them
// (always one), so a maker faster than its workers waits for room. Only Add allocates (on the
// maker's thread): a worker never meets a failed allocation of the queue's.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace files {

template <typename Job>
class WorkQueue {
 public:
  // A step returning false stops the queue: jobs not yet worked on are dropped, no later job's
  // in-order step is taken, and Add says false from then on.
  struct Steps {
    // On a worker, beside other jobs' work.
    std::function<bool(Job&)> work;
    // Then, one job at a time in the order they were added, under the queue's lock; may be
    // empty, when the jobs are done in any order.
    std::function<bool(Job&)> inOrder;
  };

  WorkQueue(unsigned threads, size_t budget, Steps steps)
      : budget_(budget), steps_(std::move(steps)) {
    const size_t most = size_t{std::max(threads, 1u)} * 2;
    threads_.reserve(threads);
    spare_.reserve(most);
    if (steps_.inOrder) done_.resize(most);
    for (unsigned i = 0; i < threads; ++i) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::exception&) {
        break;  // no more threads to be had (std::system_error), or no memory for one
      }
    }
    holding_ = threads_.size() * 2;
  }
  ~WorkQueue() { Finish(); }
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // The worker threads started.
  unsigned Threads() const { return static_cast<unsigned>(threads_.size()); }

  // A job to fill: one that has ended, its buffers kept for reuse, or a new one.
  Job Recycled() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) return Job{};
    Job job = std::move(spare_.back());
    spare_.pop_back();
    return job;
  }

  // Hands over a job holding `bytes` bytes, once there is room; false once stopped (the job is
  // dropped). Without workers the job is done here.
  bool Add(Job job, size_t bytes = 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    roomy_.wait(lock, [&] {
      return stopped_ || held_ == 0 ||
             (held_ < holding_ && bytes_ <= budget_ && bytes <= budget_ - bytes_);
    });
    if (stopped_) return false;
    Entry entry{added_, bytes, std::move(job)};
    if (threads_.empty()) {
      Hold(entry);
      Do(entry, lock);
      return !stopped_;
    }
    waiting_.push_back(std::move(entry));
    Hold(waiting_.back());
    ready_.notify_one();
    return true;
  }

  // Waits for every job to end; false when a step stopped the queue.
  bool Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    return !stopped_;
  }

 private:
  struct Entry {
    size_t number = 0;
    size_t bytes = 0;
    Job job;
  };

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ready_.wait(lock, [&] { return !waiting_.empty() || closed_; });
      if (waiting_.empty()) return;
      Entry entry = std::move(waiting_.front());
      waiting_.pop_front();
      Do(entry, lock);
    }
  }

  // Works the job (the lock let go meanwhile) and takes the in-order steps it makes possible.
  void Do(Entry& entry, std::unique_lock<std::mutex>& lock) {
    if (!stopped_) {
      lock.unlock();
      const bool worked = steps_.work(entry.job);
      lock.lock();
      if (!worked) Stop();
    }
    if (stopped_ || !steps_.inOrder) return End(entry);
    // A job is held until its in-order step: the jobs from next_ on number fewer than holding_.
    done_[entry.number % done_.size()] = std::move(entry);
    for (std::optional<Entry>* next = &done_[next_ % done_.size()]; *next && !stopped_;
         next = &done_[next_ % done_.size()]) {
      Entry ready = std::move(**next);
      next->reset();
      ++next_;
      if (!steps_.inOrder(ready.job)) Stop();
      End(ready);
    }
  }

  void Hold(const Entry& entry) {
    ++added_;
    ++held_;
    bytes_ += entry.bytes;
  }

  void Stop() {
    stopped_ = true;
    for (Entry& entry : waiting_) End(entry);
    waiting_.clear();
    for (std::optional<Entry>& entry : done_) {
      if (entry) End(*entry);
      entry.reset();
    }
  }

  void End(Entry& entry) {
    --held_;
    bytes_ -= entry.bytes;
    if (spare_.size() < spare_.capacity()) spare_.push_back(std::move(entry.job));
    roomy_.notify_all();
  }

  const size_t budget_;
  const Steps steps_;
  std::mutex mutex_;
  std::condition_variable ready_, roomy_;
  std::vector<std::thread> threads_;
  std::deque<Entry> waiting_;
  // The jobs done and waiting for those before them, by number modulo their count.
  std::vector<std::optional<Entry>> done_;
  // Jobs that have ended, for their buffers.
  std::vector<Job> spare_;
  size_t holding_ = 0, held_ = 0, bytes_ = 0, added_ = 0, next_ = 0;
  bool closed_ = false, stopped_ = false;
};

}  // namespace files
