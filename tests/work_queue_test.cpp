// The kit's work queue: jobs that finish out of order still reach their in-order step in the order
// they came, the maker waits at its bounds, a failed step stops it without a hang, and a queue
// that gets no thread does every job itself.
#include "files/work_queue.h"

#include <gtest/gtest.h>
#if defined(__GLIBC__)
#include <pthread.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

namespace {

struct Job {
  int number = 0;
  size_t bytes = 0;
};

// Later jobs take less time, so that with several workers they finish before earlier ones.
void Pause(const Job& job, int jobs) {
  std::this_thread::sleep_for(std::chrono::microseconds(300 * (jobs - job.number) % 2000));
}

// What the steps saw.
struct Seen {
  std::vector<int> inOrder;  // the jobs' numbers, in the order of their in-order steps
  std::atomic<int> works{0}, alive{0}, mostAlive{0};
  std::atomic<long> bytes{0}, mostBytes{0};

  void Added(const Job& job) {
    const int now = ++alive;
    const long held = bytes += static_cast<long>(job.bytes);
    for (int most = mostAlive; now > most && !mostAlive.compare_exchange_weak(most, now);) {
    }
    for (long most = mostBytes; held > most && !mostBytes.compare_exchange_weak(most, held);) {
    }
  }
  void Ended(const Job& job) {
    --alive;
    bytes -= static_cast<long>(job.bytes);
  }
};

}  // namespace

TEST(WorkQueue, InOrderStepsTakeTheJobsInTheOrderTheyCame) {
  constexpr int Jobs = 60;
  for (unsigned threads : {0u, 1u, 3u, 8u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    Seen seen;
    std::atomic<int> inside{0};
    bool overlapped = false;
    unsigned started = 0;
    {
      files::WorkQueue<Job> queue(threads, std::numeric_limits<size_t>::max(),
                                  {[&](Job& job) {
                                     ++seen.works;
                                     Pause(job, Jobs);
                                     return true;
                                   },
                                   [&](Job& job) {
                                     if (++inside != 1) overlapped = true;
                                     seen.inOrder.push_back(job.number);
                                     std::this_thread::sleep_for(std::chrono::microseconds(50));
                                     seen.Ended(job);
                                     --inside;
                                     return true;
                                   }});
      started = queue.Threads();
      for (int n = 0; n < Jobs; ++n) {
        Job job = queue.Recycled();
        job.number = n;
        ASSERT_TRUE(queue.Add(job));
        seen.Added(job);
      }
      EXPECT_TRUE(queue.Finish());
    }
    EXPECT_EQ(started, threads);
    std::vector<int> all(Jobs);
    for (int n = 0; n < Jobs; ++n) all[n] = n;
    EXPECT_EQ(seen.inOrder, all);
    EXPECT_EQ(seen.works, Jobs);
    EXPECT_FALSE(overlapped);
    // Held from Add to the end of the in-order step: two a worker, one without.
    EXPECT_LE(seen.mostAlive, static_cast<int>(std::max(2 * threads, 1u)));
  }
}

TEST(WorkQueue, MakerWaitsForRoomInJobsAndBytes) {
  const struct {
    unsigned threads;
    size_t budget;
    size_t bytes;  // of every job but the largest
    long mostBytes;
  } cases[] = {
      {4, std::numeric_limits<size_t>::max(), 1, 8},  // bounded by the jobs held
      {4, 10, 4, 8},                                  // by the bytes: two at once
      {0, 10, 4, 4},
  };
  // A job larger than the budget goes, on its own.
  constexpr int Jobs = 40, Largest = 17;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, budget " << c.budget);
    Seen seen;
    std::atomic<bool> crowded{false};
    files::WorkQueue<Job> queue(c.threads, c.budget,
                                {[&](Job& job) {
                                   if (job.number == Largest) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                     if (seen.alive > 1) crowded = true;
                                   } else {
                                     Pause(job, Jobs);
                                   }
                                   seen.Ended(job);
                                   return true;
                                 },
                                 {}});
    for (int n = 0; n < Jobs; ++n) {
      // The largest's bytes are told to the queue, not counted here.
      const Job job{n, n == Largest ? 0 : c.bytes};
      ASSERT_TRUE(queue.Add(job, n == Largest ? 50 : job.bytes));
      seen.Added(job);
    }
    EXPECT_TRUE(queue.Finish());
    EXPECT_LE(seen.mostAlive, static_cast<int>(std::max(2 * c.threads, 1u)));
    EXPECT_LE(seen.mostBytes, c.mostBytes);
    EXPECT_FALSE(crowded);
  }
}

TEST(WorkQueue, FailedStepStopsTheQueue) {
  constexpr int Jobs = 40, Failing = 5;
  const struct {
    unsigned threads;
    bool inOrderFails;  // else the work fails
  } cases[] = {{0, false}, {0, true}, {1, false}, {1, true}, {4, false}, {4, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, "
                                    << (c.inOrderFails ? "in-order step" : "work") << " fails");
    std::vector<int> inOrder;
    std::atomic<int> works{0};
    files::WorkQueue<Job> queue(c.threads, std::numeric_limits<size_t>::max(),
                                {[&](Job& job) {
                                   ++works;
                                   Pause(job, Jobs);
                                   return c.inOrderFails || job.number != Failing;
                                 },
                                 [&](Job& job) {
                                   inOrder.push_back(job.number);
                                   return !c.inOrderFails || job.number != Failing;
                                 }});
    int refusedAt = -1;
    for (int n = 0; n < Jobs && refusedAt < 0; ++n)
      if (!queue.Add(Job{n, 0})) refusedAt = n;
    EXPECT_FALSE(queue.Finish());
    EXPECT_FALSE(queue.Add(Job{Jobs, 0}));
    // No in-order step after the failure, none skipped before it.
    std::vector<int> prefix;
    for (int n = 0; n < static_cast<int>(inOrder.size()); ++n) prefix.push_back(n);
    EXPECT_EQ(inOrder, prefix);
    EXPECT_LE(static_cast<int>(inOrder.size()), c.inOrderFails ? Failing + 1 : Failing);
    if (c.inOrderFails) {
      EXPECT_EQ(static_cast<int>(inOrder.size()), Failing + 1);
    }
    // The maker heard of it: at once without workers, within the jobs held with them.
    ASSERT_GE(refusedAt, 0);
    EXPECT_LE(refusedAt, Failing + static_cast<int>(2 * c.threads) + 1);
    if (c.threads == 0) {
      EXPECT_EQ(works, Failing + 1);
    }
  }
}

#if defined(__GLIBC__)
namespace {

// In a child: 0 when every job was done, in order, without a thread.
int JobsWithoutThreads() {
  pthread_attr_t huge;
  pthread_attr_init(&huge);
  pthread_attr_setstacksize(&huge, std::numeric_limits<size_t>::max() & ~size_t{65535});
  pthread_setattr_default_np(&huge);
  std::vector<int> inOrder;
  files::WorkQueue<Job> queue(4, std::numeric_limits<size_t>::max(),
                              {[](Job&) { return true; },
                               [&](Job& job) {
                                 inOrder.push_back(job.number);
                                 return true;
                               }});
  if (queue.Threads() != 0) return 2;
  for (int n = 0; n < 10; ++n)
    if (!queue.Add(Job{n, 0})) return 3;
  if (!queue.Finish()) return 4;
  return inOrder == std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} ? 0 : 5;
}

}  // namespace

// Threads whose stacks cannot be had: the queue starts none and does every job as it is added,
// in order, instead of ending the program or waiting for a worker that never comes.
TEST(WorkQueue, NoThreadToBeHadMeansJobsDoneOnTheMakersThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(JobsWithoutThreads()), testing::ExitedWithCode(0), "");
}
#endif
