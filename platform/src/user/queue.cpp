// The per-thread message queues: posted messages, messages sent from other
// threads, timers and WM_QUIT, and the waits on them. Queue state lives under
// the platform's wait lock, so MsgWaitForMultipleObjects can wait for kernel
// objects and queue input as one condition.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>

#include "../threads/threads_internal.h"
#include "platform/clock.h"
#include "platform/handles.h"
#include "user_internal.h"
#include "win32/system.h"
#include "win32/threads.h"

namespace platform::user {
namespace {

// A message sent by another thread; the sender waits until done.
struct Sent {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wp = 0;
  LPARAM lp = 0;
  LRESULT result = 0;
  bool started = false;
  bool done = false;
  bool notify = false;  // SendNotifyMessage: nobody waits
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  uint64_t due = 0;
  uint64_t order = 0;  // creation order breaks ties between timers due together
  TIMERPROC proc = nullptr;
};

struct ThreadQueue {
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<Sent>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int exitCode = 0;
};

std::map<DWORD, ThreadQueue>& Queues() {
  static auto* q = new std::map<DWORD, ThreadQueue>;  // outlives static destructors that still post
  return *q;
}

uint64_t g_timerOrder = 0;
UINT_PTR g_nextThreadTimer = 0x7FF0;
thread_local int t_inSend = 0;

ThreadQueue& Mine() { return Queues()[GetCurrentThreadId()]; }

bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi) {
  if (filter == (HWND)(LONG_PTR)-1) {
    if (m.hwnd) return false;
  } else if (filter) {
    if (m.hwnd != filter && !IsChild(filter, m.hwnd)) return false;
  }
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// The timer that is due now and matches, earliest first.
Timer* DueTimer(ThreadQueue& q, HWND filter, UINT lo, UINT hi) {
  uint64_t now = clock::NowMs();
  Timer* best = nullptr;
  for (auto& t : q.timers) {
    if (t.due > now) continue;
    MSG probe{};
    probe.hwnd = t.hwnd;
    probe.message = WM_TIMER;
    if (!Matches(probe, filter, lo, hi)) continue;
    if (!best || t.due < best->due || (t.due == best->due && t.order < best->order)) best = &t;
  }
  return best;
}

// Posted messages first, then a pending quit, then a due timer (WM_TIMER is
// made when it is taken, as on the desktop).
bool TakeLocked(ThreadQueue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!Matches(*it, filter, lo, hi)) continue;
    *out = *it;
    if (remove) {
      q.posted.erase(it);
      NoteKeyMessage(out->message, out->wParam);
    }
    return true;
  }
  if (q.quit) {
    MSG m{};
    m.message = WM_QUIT;
    m.wParam = (WPARAM)q.exitCode;
    m.time = (DWORD)clock::NowMs();
    *out = m;
    if (remove) q.quit = false;
    return true;
  }
  if (Timer* t = DueTimer(q, filter, lo, hi)) {
    MSG m{};
    m.hwnd = t->hwnd;
    m.message = WM_TIMER;
    m.wParam = t->id;
    m.lParam = (LPARAM)t->proc;
    m.time = (DWORD)clock::NowMs();
    *out = m;
    if (remove) t->due = clock::NowMs() + t->elapse;
    return true;
  }
  return false;
}

bool HasInputLocked(ThreadQueue& q, DWORD mask) {
  if (!q.sent.empty() && (mask & QS_SENDMESSAGE)) return true;
  if (q.quit || (!q.posted.empty() && (mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE | QS_INPUT)))) return true;
  if (mask & QS_TIMER) {
    uint64_t now = clock::NowMs();
    for (auto& t : q.timers)
      if (t.due <= now) return true;
  }
  return false;
}

int64_t NextDelayLocked(ThreadQueue& q) {
  if (q.timers.empty()) return -1;
  uint64_t now = clock::NowMs(), due = UINT64_MAX;
  for (auto& t : q.timers) due = std::min(due, t.due);
  return due <= now ? 0 : (int64_t)(due - now);
}

void RunSent(const std::shared_ptr<Sent>& s) {
  LRESULT r = 0;
  auto w = Find(s->hwnd);
  if (w && w->proc) {
    ++t_inSend;
    try {
      r = w->proc(s->hwnd, s->msg, s->wp, s->lp);
    } catch (...) {
      r = 0;
    }
    --t_inSend;
  }
  {
    std::lock_guard<std::mutex> lock(WaitMutex());
    s->result = r;
    s->done = true;
  }
  WaitCondition().notify_all();
}

// Runs incoming sends; the caller holds the lock, which is given up while a
// window procedure runs. True when one ran.
bool RunSendsLocked(std::unique_lock<std::mutex>& lock) {
  bool ran = false;
  for (;;) {
    auto& q = Mine();
    if (q.sent.empty()) return ran;
    auto s = q.sent.front();
    q.sent.pop_front();
    s->started = true;
    lock.unlock();
    RunSent(s);
    lock.lock();
    ran = true;
  }
}

bool PostTo(DWORD thread, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  {
    std::lock_guard<std::mutex> lock(WaitMutex());
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = (DWORD)clock::NowMs();
    POINT pt{};
    GetCursorPos(&pt);
    m.pt = pt;
    Queues()[thread].posted.push_back(m);
  }
  WaitCondition().notify_all();
  return true;
}

// How long a sender waits for another thread to take its message before the
// send fails (TOV_UI_SEND_TIMEOUT_MS, real milliseconds: the other thread
// works in real time even when the clock is virtual).
DWORD SendBoundMs() {
  static const DWORD bound = [] {
    const char* v = std::getenv("TOV_UI_SEND_TIMEOUT_MS");
    long n = v ? std::strtol(v, nullptr, 10) : 0;
    return n > 0 ? (DWORD)n : (DWORD)30000;
  }();
  return bound;
}

// Sends to a window of another thread and waits for its answer, running the
// messages sent to this thread meanwhile (two threads may send to each
// other). A message the other thread has not taken within the bound is taken
// back and the send fails; one it is running is waited for, since its
// arguments may point into this thread's stack.
bool SendAcross(DWORD thread, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, DWORD boundMs, LRESULT* result) {
  auto s = std::make_shared<Sent>();
  s->hwnd = hwnd;
  s->msg = msg;
  s->wp = wp;
  s->lp = lp;
  std::unique_lock<std::mutex> lock(WaitMutex());
  Queues()[thread].sent.push_back(s);
  WaitCondition().notify_all();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  bool logged = false;
  while (!s->done) {
    if (RunSendsLocked(lock)) continue;
    if (std::chrono::steady_clock::now() >= deadline) {
      if (!s->started) {
        auto& q = Queues()[thread].sent;
        q.erase(std::remove(q.begin(), q.end(), s), q.end());
        lock.unlock();
        OutputDebugStringW(u"USER: a message sent to another thread was not taken within the send bound");
        SetLastError(ERROR_TIMEOUT);
        return false;
      }
      if (!logged) {
        logged = true;
        lock.unlock();
        OutputDebugStringW(u"USER: a message sent to another thread runs longer than the send bound");
        lock.lock();
      }
    }
    WaitCondition().wait_for(lock, std::chrono::milliseconds(20));
  }
  *result = s->result;
  return true;
}

}  // namespace

void ForgetWindow(HWND hwnd, DWORD thread) {
  ForgetProps(hwnd);
  std::lock_guard<std::mutex> lock(WaitMutex());
  auto it = Queues().find(thread);
  if (it == Queues().end()) return;
  auto& m = it->second.posted;
  m.erase(std::remove_if(m.begin(), m.end(), [hwnd](const MSG& msg) { return msg.hwnd == hwnd; }), m.end());
  auto& t = it->second.timers;
  t.erase(std::remove_if(t.begin(), t.end(), [hwnd](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

bool WaitForQueueInput(DWORD ms) {
  std::unique_lock<std::mutex> lock(WaitMutex());
  auto pred = [] { return HasInputLocked(Mine(), QS_ALLINPUT | QS_ALLPOSTMESSAGE); };
  if (pred()) return true;
  int64_t next = NextDelayLocked(Mine());
  if (next >= 0 && (ms == INFINITE || (uint64_t)next < ms)) {
    // A timer falls due first: wait for it (in virtual time, move the clock to it).
    clock::WaitFor(lock, WaitCondition(), (DWORD)next, pred);
    return true;
  }
  return clock::WaitFor(lock, WaitCondition(), ms, pred);
}

bool WaitForQueueInputReal(DWORD ms) {
  std::unique_lock<std::mutex> lock(WaitMutex());
  auto pred = [] {
    auto& q = Mine();
    return !q.sent.empty() || !q.posted.empty() || q.quit;
  };
  return WaitCondition().wait_for(lock, std::chrono::milliseconds(ms), pred);
}

int64_t NextTimerDelay() {
  std::lock_guard<std::mutex> lock(WaitMutex());
  return NextDelayLocked(Mine());
}

void RunIncomingSends() {
  std::unique_lock<std::mutex> lock(WaitMutex());
  RunSendsLocked(lock);
}

}  // namespace platform::user

using namespace platform::user;
using platform::WaitCondition;
using platform::WaitMutex;

WINBASEAPI LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = FindOrFail(hwnd);
  if (!w || !w->proc) return 0;
  try {
    if (w->thread != GetCurrentThreadId()) {
      LRESULT r = 0;
      return SendAcross(w->thread, hwnd, msg, wp, lp, SendBoundMs(), &r) ? r : 0;
    }
    return w->proc(hwnd, msg, wp, lp);
  } catch (...) {
    return 0;
  }
}

WINBASEAPI LRESULT WINAPI SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT, UINT timeout,
                                              DWORD_PTR* out) {
  auto w = FindOrFail(hwnd);
  if (!w || !w->proc) return 0;
  try {
    LRESULT r = 0;
    if (w->thread != GetCurrentThreadId()) {
      if (!SendAcross(w->thread, hwnd, msg, wp, lp, std::min<DWORD>(timeout, SendBoundMs()), &r)) return 0;
    } else {
      r = w->proc(hwnd, msg, wp, lp);
    }
    if (out) *out = (DWORD_PTR)r;
    return TRUE;
  } catch (...) {
    return 0;
  }
}

WINBASEAPI BOOL WINAPI SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = FindOrFail(hwnd);
  if (!w) return FALSE;
  if (w->thread == GetCurrentThreadId()) {
    SendMessageW(hwnd, msg, wp, lp);
    return TRUE;
  }
  auto s = std::make_shared<Sent>();
  s->hwnd = hwnd;
  s->msg = msg;
  s->wp = wp;
  s->lp = lp;
  s->notify = true;
  {
    std::lock_guard<std::mutex> lock(WaitMutex());
    Queues()[w->thread].sent.push_back(s);
  }
  WaitCondition().notify_all();
  return TRUE;
}

WINBASEAPI BOOL WINAPI InSendMessage(void) { return t_inSend > 0 ? TRUE : FALSE; }

WINBASEAPI DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD pid) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  if (pid) *pid = GetCurrentProcessId();
  return w->thread;
}

WINBASEAPI BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!hwnd) return PostTo(GetCurrentThreadId(), nullptr, msg, wp, lp);
  auto w = FindOrFail(hwnd);
  if (!w) return FALSE;
  return PostTo(w->thread, hwnd, msg, wp, lp);
}

WINBASEAPI BOOL WINAPI PostThreadMessageW(DWORD thread, UINT msg, WPARAM wp, LPARAM lp) {
  if (thread == 0) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return PostTo(thread, nullptr, msg, wp, lp);
}

WINBASEAPI void WINAPI PostQuitMessage(int exitCode) {
  {
    std::lock_guard<std::mutex> lock(WaitMutex());
    auto& mine = Mine();
    mine.quit = true;
    mine.exitCode = exitCode;
  }
  WaitCondition().notify_all();
}

WINBASEAPI BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT lo, UINT hi) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (hwnd && hwnd != (HWND)(LONG_PTR)-1 && !FindOrFail(hwnd)) return -1;
  std::unique_lock<std::mutex> lock(WaitMutex());
  for (;;) {
    if (RunSendsLocked(lock)) continue;
    if (TakeLocked(Mine(), msg, hwnd, lo, hi, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    auto pred = [] {
      auto& q = Mine();
      return !q.sent.empty() || !q.posted.empty() || q.quit || NextDelayLocked(q) == 0;
    };
    int64_t next = NextDelayLocked(Mine());
    if (next > 0)
      platform::clock::WaitFor(lock, WaitCondition(), (DWORD)std::min<int64_t>(next, 0x7FFFFFFF), pred);
    else if (next < 0)
      WaitCondition().wait(lock, pred);
    else
      // A timer is due that the filter does not take: wait for other input.
      WaitCondition().wait_for(lock, std::chrono::milliseconds(10));
  }
}

WINBASEAPI BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
  if (!msg) return FALSE;
  std::unique_lock<std::mutex> lock(WaitMutex());
  RunSendsLocked(lock);
  return TakeLocked(Mine(), msg, hwnd, lo, hi, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI WaitMessage(void) {
  WaitForQueueInput(INFINITE);
  return TRUE;
}

WINBASEAPI DWORD WINAPI GetQueueStatus(UINT flags) {
  std::lock_guard<std::mutex> lock(WaitMutex());
  auto& q = Mine();
  DWORD bits = 0;
  if (!q.posted.empty() || q.quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  if (!q.sent.empty()) bits |= QS_SENDMESSAGE;
  if (NextDelayLocked(q) == 0) bits |= QS_TIMER;
  bits &= flags;
  return MAKELONG(bits, bits);
}

WINBASEAPI BOOL WINAPI TranslateMessage(const MSG* msg) { return msg && msg->message == WM_KEYDOWN ? TRUE : FALSE; }

WINBASEAPI LRESULT WINAPI DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = (TIMERPROC)msg->lParam;
    try {
      proc(msg->hwnd, WM_TIMER, msg->wParam, (DWORD)platform::clock::NowMs());
    } catch (...) {
    }
    return 0;
  }
  if (!msg->hwnd) return 0;
  return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

WINBASEAPI UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  DWORD thread = GetCurrentThreadId();
  if (hwnd) {
    auto w = FindOrFail(hwnd);
    if (!w) return 0;
    if (w->thread != thread) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  std::lock_guard<std::mutex> lock(WaitMutex());
  auto& q = Queues()[thread];
  if (!hwnd) {
    // A thread timer's id is the system's choice unless it renews one.
    bool renew = false;
    for (auto& t : q.timers) renew = renew || (!t.hwnd && t.id == id && id);
    if (!renew) id = ++g_nextThreadTimer;
  }
  for (auto& t : q.timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapse;
      t.due = platform::clock::NowMs() + elapse;
      t.proc = proc;
      return hwnd ? 1 : id;
    }
  }
  Timer t;
  t.hwnd = hwnd;
  t.id = id;
  t.elapse = elapse;
  t.due = platform::clock::NowMs() + elapse;
  t.order = ++g_timerOrder;
  t.proc = proc;
  q.timers.push_back(t);
  return hwnd ? (id ? id : 1) : id;
}

WINBASEAPI BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> lock(WaitMutex());
  auto& q = Queues()[GetCurrentThreadId()];
  auto it = std::find_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == q.timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  q.timers.erase(it);
  // A WM_TIMER of it that is already queued goes too.
  auto& p = q.posted;
  p.erase(std::remove_if(p.begin(), p.end(),
                         [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id; }),
          p.end());
  return TRUE;
}

WINBASEAPI DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD ms, DWORD mask,
                                                    DWORD flags) {
  DWORD me = GetCurrentThreadId();
  std::function<bool()> queueReady = [me, mask] { return HasInputLocked(Queues()[me], mask); };
  bool waitAll = (flags & MWMO_WAITALL) != 0;
  if ((mask & QS_TIMER) && ms != 0) {
    // A pending timer ends the wait at its due time (the clock moves there in
    // virtual time), not at the end of the whole time-out.
    int64_t next = NextTimerDelay();
    if (next > 0 && (ms == INFINITE || (uint64_t)next < ms)) {
      DWORD r = platform::threads::WaitObjectsOr(count, handles, waitAll, (DWORD)next, queueReady);
      if (r != WAIT_TIMEOUT) return r;
      return WAIT_OBJECT_0 + count;
    }
  }
  return platform::threads::WaitObjectsOr(count, handles, waitAll, ms, queueReady);
}

WINBASEAPI DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms,
                                                  DWORD mask) {
  return MsgWaitForMultipleObjectsEx(count, handles, ms, mask, waitAll ? MWMO_WAITALL : 0);
}
