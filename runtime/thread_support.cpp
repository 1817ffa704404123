// The thread primitives that the statically linked C++ runtime calls (static
// local guards, the exception allocator's pool, the unwinder's one-time set-up,
// thread-local storage of the exception state), written with the kernel
// functions every one of our target systems has: critical sections, TLS slots,
// semaphores and Sleep.
//
// The -posix compilers build libstdc++ and libgcc against the winpthread
// library, and linking that library brings imports that Windows 95, 98, NT 4
// and 2000 lack (GetTickCount64, the vectored exception handlers,
// TryEnterCriticalSection, SetProcessAffinityMask...). These definitions are
// linked into every deliverable as objects, so the linker never takes a member
// of winpthread: the runtime's references are already resolved. A deliverable
// that started to need a function not defined here would pull winpthread in
// again, and the import check of the 32-bit build would fail on its imports.
//
// The types and static initialisers are winpthread's, because the runtime was
// compiled against its header: a mutex or condition is one pointer-sized word
// holding -1 (or -2, -3 for the error-checking and recursive kinds) until its
// first use; a once-control is a long starting at 0; a key is an unsigned.
#include <windows.h>

#include <cerrno>
#include <cstdint>

namespace {

using MutexWord = intptr_t;
using CondWord = intptr_t;
using OnceWord = long;

// A word still holding one of the static initialisers.
bool IsInitialiser(intptr_t word) { return word >= -3 && word <= -1; }

void* Allocate(size_t size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size); }
void Release(void* p) { HeapFree(GetProcessHeap(), 0, p); }

// The critical section of a mutex word, created on first use. Two threads may
// race to create it; the one whose exchange lands keeps its section, the other
// frees its own.
CRITICAL_SECTION* SectionOf(MutexWord* word) {
  intptr_t current = __atomic_load_n(word, __ATOMIC_ACQUIRE);
  if (!IsInitialiser(current)) return reinterpret_cast<CRITICAL_SECTION*>(current);
  auto* section = static_cast<CRITICAL_SECTION*>(Allocate(sizeof(CRITICAL_SECTION)));
  if (section == nullptr) return nullptr;
  InitializeCriticalSection(section);
  if (__atomic_compare_exchange_n(word, &current, reinterpret_cast<intptr_t>(section), false,
                                  __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    return section;
  DeleteCriticalSection(section);
  Release(section);
  return reinterpret_cast<CRITICAL_SECTION*>(current);
}

// A condition: the number of threads waiting and a semaphore they wait on.
// A broadcast releases as many as were counted; callers re-check their
// predicate after waking, as they must with any condition.
struct Condition {
  long waiters;
  HANDLE semaphore;
};

Condition* ConditionOf(CondWord* word) {
  intptr_t current = __atomic_load_n(word, __ATOMIC_ACQUIRE);
  if (!IsInitialiser(current)) return reinterpret_cast<Condition*>(current);
  auto* condition = static_cast<Condition*>(Allocate(sizeof(Condition)));
  if (condition == nullptr) return nullptr;
  condition->semaphore = CreateSemaphoreA(nullptr, 0, 0x7fffffff, nullptr);
  if (condition->semaphore == nullptr) {
    Release(condition);
    return nullptr;
  }
  if (__atomic_compare_exchange_n(word, &current, reinterpret_cast<intptr_t>(condition), false,
                                  __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    return condition;
  CloseHandle(condition->semaphore);
  Release(condition);
  return reinterpret_cast<Condition*>(current);
}

constexpr OnceWord kOnceNotRun = 0;
constexpr OnceWord kOnceRunning = 1;
constexpr OnceWord kOnceDone = 2;

}  // namespace

extern "C" {

int pthread_once(OnceWord* once, void (*routine)(void)) {
  if (__atomic_load_n(once, __ATOMIC_ACQUIRE) == kOnceDone) return 0;
  OnceWord expected = kOnceNotRun;
  if (__atomic_compare_exchange_n(once, &expected, kOnceRunning, false, __ATOMIC_ACQ_REL,
                                  __ATOMIC_ACQUIRE)) {
    routine();
    __atomic_store_n(once, kOnceDone, __ATOMIC_RELEASE);
    return 0;
  }
  // Another thread runs the routine; the runtime's routines are short.
  while (__atomic_load_n(once, __ATOMIC_ACQUIRE) != kOnceDone) Sleep(1);
  return 0;
}

// Every mutex is a critical section, which is recursive: that serves the
// normal, recursive and error-checking kinds alike for a runtime that never
// relies on a failed relock.
int pthread_mutex_init(MutexWord* mutex, const void* /*attributes*/) {
  *mutex = -1;
  return SectionOf(mutex) != nullptr ? 0 : ENOMEM;
}

int pthread_mutex_destroy(MutexWord* mutex) {
  const intptr_t current = *mutex;
  *mutex = -1;
  if (IsInitialiser(current)) return 0;
  auto* section = reinterpret_cast<CRITICAL_SECTION*>(current);
  DeleteCriticalSection(section);
  Release(section);
  return 0;
}

int pthread_mutex_lock(MutexWord* mutex) {
  CRITICAL_SECTION* section = SectionOf(mutex);
  if (section == nullptr) return ENOMEM;
  EnterCriticalSection(section);
  return 0;
}

int pthread_mutex_unlock(MutexWord* mutex) {
  const intptr_t current = __atomic_load_n(mutex, __ATOMIC_ACQUIRE);
  if (IsInitialiser(current)) return EPERM;
  LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(current));
  return 0;
}

int pthread_cond_wait(CondWord* cond, MutexWord* mutex) {
  Condition* condition = ConditionOf(cond);
  if (condition == nullptr) return ENOMEM;
  __atomic_add_fetch(&condition->waiters, 1, __ATOMIC_ACQ_REL);
  pthread_mutex_unlock(mutex);
  WaitForSingleObject(condition->semaphore, INFINITE);
  return pthread_mutex_lock(mutex);
}

int pthread_cond_broadcast(CondWord* cond) {
  if (IsInitialiser(__atomic_load_n(cond, __ATOMIC_ACQUIRE))) return 0;  // nobody ever waited
  Condition* condition = reinterpret_cast<Condition*>(*cond);
  const long waiting = __atomic_exchange_n(&condition->waiters, 0, __ATOMIC_ACQ_REL);
  if (waiting > 0) ReleaseSemaphore(condition->semaphore, waiting, nullptr);
  return 0;
}

// Keys are TLS slots. The destructor is not run at thread exit: the runtime
// keeps one small block per thread that throws, and our deliverables start no
// threads of their own.
int pthread_key_create(unsigned* key, void (* /*destructor*/)(void*)) {
  const DWORD slot = TlsAlloc();
  if (slot == TLS_OUT_OF_INDEXES) return EAGAIN;
  *key = slot;
  return 0;
}

// TlsGetValue clears the thread's last error; the runtime reaches this from
// code that may sit between a failed call and its GetLastError.
void* pthread_getspecific(unsigned key) {
  const DWORD error = GetLastError();
  void* value = TlsGetValue(key);
  SetLastError(error);
  return value;
}

int pthread_setspecific(unsigned key, const void* value) {
  return TlsSetValue(key, const_cast<void*>(value)) ? 0 : EINVAL;
}

}  // extern "C"
