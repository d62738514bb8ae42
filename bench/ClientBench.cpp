// The table client as the player meets it, each figure from the real pxqd process launched by the
// hall stand-in against a game server of the benchmark's own (computer players fill the table):
//   BM_WindowUp        launch to the game window announced to the hall (the first run is cold,
//                      the others warm; goal: 300 ms);
//   BM_RssInGame       the client's peak resident memory while it plays two hands headless in
//                      managed play (goal: 50 MB), reported as the counter peak_rss_kB;
//   BM_IdleTableCpu    the client's CPU time over 5 s at a table where no hand is running, as a
//                      share of one core (goal: under 1 %), reported as the counter cpu_percent;
//   BM_IdleAfterHandCpu the same once a hand has been played at the table and its settlement
//                      closed by the player, while the table waits for the next hand (goal:
//                      under 1 %).
// The client runs headless unless a display is set and PXQD_DISPLAY says sdl. Run with
// build/bench/client_bench; the figures are read from /proc.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/kernel/Kernel.h"
#include "platform/kernel/Process.h"
#include "platform/user/WinUser.h"
#include "testbed/hall/HallStandIn.h"
#include "testbed/server/GameServer.h"
#include "testbed/server/ScaledClock.h"
#include "testbed/table/MahjongTableGame.h"
#include "tests/support/AutomationClient.h"

namespace {

using Clock = std::chrono::steady_clock;

// The settlement's list of players, a control of the dialog that shows a hand's result.
constexpr int SETTLEMENT_LIST = 1093;

// A scratch folder for the server's accounts, the hall's files and the window sockets.
struct Scratch {
  Scratch() {
    char pattern[] = "/tmp/pxqd-client-bench.XXXXXX";
    const char* made = mkdtemp(pattern);
    path = made != nullptr ? made : "/tmp";
  }
  ~Scratch() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string path;
};

// A server with this rule set's table, the hall's environment, and one client launch at a time.
class Bench {
 public:
  // `clockScale` runs the server's clock (the computer players' thinking) that many times as fast.
  explicit Bench(int clockScale = 1) {
    setenv("PXQD_HALL_DIR", m_dir.path.c_str(), 1);
    setenv("PXQD_SYSTEM_DIR", (m_dir.path + "/system").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_dir.path + "/data").c_str(), 1);
    if (std::getenv("PXQD_DISPLAY") == nullptr) setenv("PXQD_DISPLAY", "headless", 1);
    setenv("PXQD_AUDIO", "null", 1);
    testbed::ServerConfig config;
    if (clockScale > 1) {
      auto clock = std::make_shared<testbed::ScaledClock>(clockScale);
      config.clock = [clock] { return clock->Now(); };
      config.tickGivenClock = true;
    }
    config.tableGames = [](int32_t room, int32_t table) {
      testbed::TableConfig t;
      t.seed = 7;
      return std::make_unique<testbed::MahjongTableGame>(room, table, t);
    };
    m_server = std::make_unique<testbed::GameServer>(std::move(config));
    std::string error;
    m_ok = m_server->Start(m_dir.path + "/accounts.db", 0, &error);
    if (!m_ok) std::fprintf(stderr, "client_bench: the server does not start: %s\n", error.c_str());
  }
  ~Bench() {
    Stop();
    if (m_server) m_server->Stop();
  }
  bool Ok() const { return m_ok; }

  // Launches the client into chair 0 of table `table`; false when it does not start.
  bool Launch(int table) {
    Stop();
    testbed::HallOptions options;
    options.hallDir = m_dir.path + "/hall";
    options.clientPath = std::string(PXQD_BIN_DIR) + "/pxqd";
    options.serverPort = m_server->Port();
    options.userId = 3001 + table;
    options.table = table;
    options.chair = 0;
    m_userId = options.userId;
    m_roomId = options.roomId;
    m_table = table;
    m_hall = std::make_unique<testbed::HallStandIn>(options);
    return m_hall->Start() && m_hall->StartClient();
  }
  bool WaitFor(const char* event, DWORD ms) { return m_hall && m_hall->WaitForEvent(event, ms); }
  const std::string& Folder() const { return m_dir.path; }
  // Marks the launched player ready, as his start button would; false until he is seated.
  bool MakeReady() { return m_hall && m_server->Core().MakeReady(m_userId); }
  bool TablePlaying() { return m_server->Core().TablePlaying(m_roomId, m_table); }
  // The process number of the client, from the hall's log of its start.
  int Pid() const {
    for (const testbed::HallEvent& e : m_hall->Events()) {
      if (e.kind == "client-started") return std::atoi(e.line.c_str() + 7);
    }
    return 0;
  }
  bool Running() const {
    return m_hall && m_hall->ClientProcess() && WaitForSingleObject(m_hall->ClientProcess(), 0) == WAIT_TIMEOUT;
  }
  bool WaitEnded(DWORD ms) { return m_hall && WaitForSingleObject(m_hall->ClientProcess(), ms) == WAIT_OBJECT_0; }
  void Stop() {
    if (!m_hall) return;
    HANDLE client = m_hall->ClientProcess();
    m_hall->Stop();  // a client whose hall goes ends by itself
    if (client != nullptr && WaitForSingleObject(client, 10000) == WAIT_TIMEOUT) TerminateProcess(client, 1);
    m_hall.reset();
  }

 private:
  Scratch m_dir;
  std::unique_ptr<testbed::GameServer> m_server;
  std::unique_ptr<testbed::HallStandIn> m_hall;
  bool m_ok = false;
  int m_userId = 0;
  int m_roomId = 0;
  int m_table = 0;
};

long StatusKb(int pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  }
  return 0;
}

// The CPU time all threads of a process have run, in nanoseconds, from the scheduler's own
// account of each thread (/proc/PID/task/TID/schedstat). The clock-tick figures of /proc/PID/stat
// are sampled at the tick and cannot tell a tenth of a percent from nothing over a few seconds.
long long CpuNanoseconds(int pid) {
  long long total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
    long long ran = 0;
    if (in >> ran) total += ran;
  }
  closedir(dir);
  return total;
}

// The share of one core that a client settled at its table uses over 5 s, 2 s after it got there.
double IdleCpuPercent(int pid) {
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const long long before = CpuNanoseconds(pid);
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const long long used = CpuNanoseconds(pid) - before;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return 100.0 * static_cast<double>(used) / 1e9 / seconds;
}

void BM_WindowUp(benchmark::State& state) {
  Bench bench;
  if (!bench.Ok()) return state.SkipWithError("no server");
  int table = 1;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!bench.Launch(table++)) return state.SkipWithError("the client does not start");
    if (!bench.WaitFor("game-window", 60000)) return state.SkipWithError("no game window within 60 s");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    bench.Stop();
  }
}
BENCHMARK(BM_WindowUp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_RssInGame(benchmark::State& state) {
  Bench bench(20);
  if (!bench.Ok()) return state.SkipWithError("no server");
  long peak = 0;
  for (auto _ : state) {
    setenv("PXQD_HEADLESS_HANDS", "2", 1);
    setenv("PXQD_CLOCK_SCALE", "20", 1);  // the hands go by quickly; the memory is the same
    const bool launched = bench.Launch(1);
    unsetenv("PXQD_HEADLESS_HANDS");
    unsetenv("PXQD_CLOCK_SCALE");
    if (!launched) return state.SkipWithError("the client does not start");
    const int pid = bench.Pid();
    for (int waited = 0; bench.Running() && waited < 600000; waited += 100) {
      const long hwm = StatusKb(pid, "VmHWM");
      if (hwm > peak) peak = hwm;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!bench.WaitEnded(0)) return state.SkipWithError("the client did not finish its two hands within 10 minutes");
  }
  state.counters["peak_rss_kB"] = static_cast<double>(peak);
}
BENCHMARK(BM_RssInGame)->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleTableCpu(benchmark::State& state) {
  Bench bench;
  if (!bench.Ok()) return state.SkipWithError("no server");
  double percent = 0;
  for (auto _ : state) {
    if (!bench.Launch(1) || !bench.WaitFor("session-sent", 60000)) return state.SkipWithError("the client does not start");
    percent = IdleCpuPercent(bench.Pid());
    bench.Stop();
  }
  state.counters["cpu_percent"] = percent;
}
BENCHMARK(BM_IdleTableCpu)->Iterations(1)->Unit(benchmark::kSecond);

// Polls until the condition holds or the limit has passed.
bool Until(const std::function<bool()>& condition, int limitMs) {
  return testsupport::AutomationClient::WaitUntil(condition, limitMs);
}

void BM_IdleAfterHandCpu(benchmark::State& state) {
  // The table's computer players think twenty times as fast, and the server plays the silent
  // chair of the client when its time is up; the client's own clock runs as a player's does.
  Bench bench(20);
  if (!bench.Ok()) return state.SkipWithError("no server");
  double percent = 0;
  for (auto _ : state) {
    const std::string socket = bench.Folder() + "/automation";
    setenv("PXQD_AUTOMATION", socket.c_str(), 1);
    const bool launched = bench.Launch(1);
    unsetenv("PXQD_AUTOMATION");
    if (!launched || !bench.WaitFor("session-sent", 60000)) return state.SkipWithError("the client does not start");
    if (!Until([&] { return bench.MakeReady(); }, 60000)) return state.SkipWithError("the client did not sit down");
    if (!Until([&] { return bench.TablePlaying(); }, 60000)) return state.SkipWithError("no hand started");
    if (!Until([&] { return !bench.TablePlaying(); }, 600000)) return state.SkipWithError("the hand did not end");
    // The player reads the settlement and closes it (its "确定"); the table then waits for him
    // to start the next hand.
    testsupport::AutomationClient automation(socket);
    if (!automation.Connect(60000)) return state.SkipWithError("no automation socket");
    const auto isSettlementList = [](const testsupport::ShownWindow& w) { return w.visible && w.id == SETTLEMENT_LIST; };
    const std::optional<testsupport::ShownWindow> list = automation.WaitForWindow(isSettlementList, 60000);
    if (!list) return state.SkipWithError("no settlement shown");
    automation.Post(list->parent, WM_COMMAND, IDOK, 0);
    const bool closed = Until([&] {
      for (const testsupport::ShownWindow& w : automation.Windows())
        if (isSettlementList(w)) return false;
      return true;
    }, 60000);
    if (!closed) return state.SkipWithError("the settlement did not close");
    percent = IdleCpuPercent(bench.Pid());
    bench.Stop();
  }
  state.counters["cpu_percent"] = percent;
}
BENCHMARK(BM_IdleAfterHandCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
