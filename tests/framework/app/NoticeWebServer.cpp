#include "tests/framework/app/NoticeWebServer.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct NoticeWebServer::Impl {
  httplib::Server server;
  std::thread thread;
  std::mutex lock;
  std::condition_variable changed;
  bool held = false;
  bool requested = false;
};

NoticeWebServer::NoticeWebServer(const std::string& body, bool held) : m_impl(std::make_unique<Impl>()) {
  m_impl->held = held;
  Impl* impl = m_impl.get();
  m_impl->server.Get(R"(.*/notify/game/\d+\.txt)", [body, impl](const httplib::Request&, httplib::Response& res) {
    std::unique_lock<std::mutex> guard(impl->lock);
    impl->requested = true;
    impl->changed.notify_all();
    impl->changed.wait(guard, [impl] { return !impl->held; });
    res.set_content(body, "text/plain");
  });
  m_port = m_impl->server.bind_to_any_port("127.0.0.1");
  m_impl->thread = std::thread([this] { m_impl->server.listen_after_bind(); });
  while (!m_impl->server.is_running()) std::this_thread::yield();
}

NoticeWebServer::~NoticeWebServer() {
  Release();
  m_impl->server.stop();
  m_impl->thread.join();
}

bool NoticeWebServer::WaitForRequest(int limitMs) {
  std::unique_lock<std::mutex> guard(m_impl->lock);
  return m_impl->changed.wait_for(guard, std::chrono::milliseconds(limitMs), [this] { return m_impl->requested; });
}

void NoticeWebServer::Release() {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  m_impl->held = false;
  m_impl->changed.notify_all();
}
