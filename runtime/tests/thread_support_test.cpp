// The thread support of the deliverables under load, in a program linked as
// they are (its objects instead of winpthread): threads that meet in the
// initialisation of one static local, and threads that throw and catch at
// the same time. Not a GoogleTest program, whose own locks need winpthread:
// it prints what went wrong and exits with 1.
#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr int kThreads = 8;
constexpr int kThrowsPerThread = 500;

HANDLE g_start;  // manual-reset: every thread leaves its start line at once
LONG g_constructions = 0;

struct Slow {
  Slow() {
    InterlockedIncrement(&g_constructions);
    Sleep(50);  // the other threads arrive while this one is inside
    value = 42;
  }
  int value = 0;
};

int SharedValue() {
  static Slow slow;
  return slow.value;
}

struct Result {
  int seen = 0;
  int caught = 0;
};

DWORD WINAPI Worker(LPVOID parameter) {
  Result& result = *static_cast<Result*>(parameter);
  WaitForSingleObject(g_start, INFINITE);
  result.seen = SharedValue();
  for (int i = 0; i < kThrowsPerThread; ++i) {
    try {
      throw std::runtime_error("throw " + std::to_string(i));
    } catch (const std::runtime_error& e) {
      if (e.what() == "throw " + std::to_string(i)) ++result.caught;
    }
  }
  return 0;
}

}  // namespace

int main() {
  g_start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Result results[kThreads];
  HANDLE threads[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    threads[t] = CreateThread(nullptr, 0, Worker, &results[t], 0, nullptr);
    if (threads[t] == nullptr) {
      std::printf("thread %d not started\n", t);
      return 1;
    }
  }
  SetEvent(g_start);
  WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
  int failures = 0;
  if (g_constructions != 1) {
    std::printf("static local constructed %ld times\n", g_constructions);
    ++failures;
  }
  for (int t = 0; t < kThreads; ++t) {
    CloseHandle(threads[t]);
    if (results[t].seen != 42) {
      std::printf("thread %d saw the static local as %d\n", t, results[t].seen);
      ++failures;
    }
    if (results[t].caught != kThrowsPerThread) {
      std::printf("thread %d caught %d of %d exceptions\n", t, results[t].caught, kThrowsPerThread);
      ++failures;
    }
  }
  CloseHandle(g_start);
  std::printf(failures ? "FAILED\n" : "passed: one construction, %d threads, %d throws each\n",
              kThreads, kThrowsPerThread);
  return failures ? 1 : 0;
}
