// Costs of the message paths the game's UI thread lives on: post and retrieve on one thread,
// a blocking send to a window of another thread (the comm thread's wait dialog path), and a look
// at an empty queue among the windows of a main frame, one of which is hidden with something
// to paint (a pane's list that is not on screen), as the idle table's timers look a hundred times
// a second.
#include <benchmark/benchmark.h>

#include <thread>

#include "platform/kernel/KernelObject.h"
#include "platform/user/User.h"

namespace {

LRESULT CALLBACK EchoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) return static_cast<LRESULT>(wParam + 1);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

const char* EchoClass() {
  static bool done = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = EchoProc;
    wc.lpszClassName = "BenchEcho";
    return RegisterClassA(&wc) != 0;
  }();
  (void)done;
  return "BenchEcho";
}

void BM_PostAndPeek(benchmark::State& state) {
  HWND w = CreateWindowExA(0, EchoClass(), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  MSG msg;
  for (auto _ : state) {
    PostMessageA(w, WM_USER, 1, 0);
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    benchmark::DoNotOptimize(DispatchMessageA(&msg));
  }
  DestroyWindow(w);
}
BENCHMARK(BM_PostAndPeek);

void BM_SendAcrossThreads(benchmark::State& state) {
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HWND remote = nullptr;
  DWORD remoteThread = 0;
  std::thread t([&] {
    remote = CreateWindowExA(0, EchoClass(), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    remoteThread = GetCurrentThreadId();
    SetEvent(ready);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  });
  WaitForSingleObject(ready, INFINITE);
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageA(remote, WM_USER, 1, 0));
  PostThreadMessageA(remoteThread, WM_QUIT, 0, 0);
  t.join();
  CloseHandle(ready);
}
BENCHMARK(BM_SendAcrossThreads);

// Argument 0: nothing to paint; 1: a hidden child holds an update region, which no WM_PAINT can
// take until it shows.
void BM_PeekEmptyQueueAmongWindows(benchmark::State& state) {
  constexpr int CHILDREN = 200;
  HWND frame = CreateWindowExA(0, EchoClass(), "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                               nullptr);
  HWND last = nullptr;
  for (int i = 0; i < CHILDREN; ++i) {
    last = CreateWindowExA(0, EchoClass(), "", WS_CHILD | WS_VISIBLE, (i % 20) * 40, (i / 20) * 40, 40, 40, frame,
                           nullptr, nullptr, nullptr);
  }
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  if (state.range(0) == 1) {
    // Given something to paint while it showed, then hidden before it was painted.
    InvalidateRect(last, nullptr, TRUE);
    ShowWindow(last, SW_HIDE);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  for (auto _ : state) benchmark::DoNotOptimize(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(frame);
}
BENCHMARK(BM_PeekEmptyQueueAmongWindows)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
