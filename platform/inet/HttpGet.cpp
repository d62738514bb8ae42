#include "platform/inet/HttpGet.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <mutex>

namespace platform {
namespace {

struct Sink {
  std::string* body;
  size_t limit;
  bool overflow = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t bytes = size * count;
  if (sink->body->size() + bytes > sink->limit) {
    sink->overflow = true;
    return 0;  // makes libcurl stop with a write error
  }
  sink->body->append(data, bytes);
  return bytes;
}

// libcurl and the two dozen libraries it brings (TLS, Kerberos, LDAP, SSH, IDN...) are loaded for
// the fetches and let go when the last one running ends: a client fetches a notice or a page now
// and then, and would otherwise keep their memory, several megabytes, for the whole game.
struct Curl {
  CURLcode (*globalInit)(long) = nullptr;
  void (*globalCleanup)() = nullptr;
  CURL* (*easyInit)() = nullptr;
  CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easyPerform)(CURL*) = nullptr;
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easyCleanup)(CURL*) = nullptr;
  const char* (*easyStrerror)(CURLcode) = nullptr;
};

template <typename F>
bool Resolve(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

// The library's state: loaded by the first fetch and kept while fetches run, or while a hold
// over a run of fetches lives. Its global set-up and clean-up run under the lock, never beside
// another fetch.
std::mutex s_lock;
int s_users = 0;
int s_keeps = 0;
void* s_library = nullptr;
Curl s_curl;

bool Load(std::string* error) {
  // The library of the interface these calls were compiled against.
  s_library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (s_library == nullptr) {
    const char* why = dlerror();
    *error = std::string("libcurl could not be loaded: ") + (why ? why : "not found");
    return false;
  }
  Curl c;
  if (!Resolve(s_library, "curl_global_init", c.globalInit) ||
      !Resolve(s_library, "curl_global_cleanup", c.globalCleanup) ||
      !Resolve(s_library, "curl_easy_init", c.easyInit) || !Resolve(s_library, "curl_easy_setopt", c.easySetopt) ||
      !Resolve(s_library, "curl_easy_perform", c.easyPerform) ||
      !Resolve(s_library, "curl_easy_getinfo", c.easyGetinfo) ||
      !Resolve(s_library, "curl_easy_cleanup", c.easyCleanup) ||
      !Resolve(s_library, "curl_easy_strerror", c.easyStrerror) || c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    *error = "libcurl could not start";
    dlclose(s_library);
    s_library = nullptr;
    return false;
  }
  s_curl = c;
  return true;
}

// Lets the library go (under the lock).
void Unload() {
  s_curl.globalCleanup();
  dlclose(s_library);
  s_library = nullptr;
  s_curl = Curl();
}

// Takes the library for a fetch, loading it when it is not; false (and why) when it cannot be.
bool Acquire(std::string* error) {
  std::lock_guard<std::mutex> g(s_lock);
  if (s_library == nullptr && !Load(error)) return false;
  ++s_users;
  return true;
}

// Gives a fetch's library back; the last lets it go unless a hold keeps it.
void Release() {
  std::lock_guard<std::mutex> g(s_lock);
  if (--s_users == 0 && s_keeps == 0) Unload();
}

// The library while a fetch holds it.
class CurlLease {
 public:
  CurlLease() : m_held(Acquire(&m_error)) {}
  ~CurlLease() {
    if (m_held) Release();
  }
  CurlLease(const CurlLease&) = delete;
  CurlLease& operator=(const CurlLease&) = delete;

  // The calls, while held (the holder keeps them from changing); null when the library could not
  // be loaded, and `Error` says why.
  const Curl* Get() const { return m_held ? &s_curl : nullptr; }
  const std::string& Error() const { return m_error; }

 private:
  std::string m_error;
  bool m_held;
};

}  // namespace

HttpLibraryHold::HttpLibraryHold() {
  std::lock_guard<std::mutex> g(s_lock);
  ++s_keeps;
}

HttpLibraryHold::~HttpLibraryHold() {
  std::lock_guard<std::mutex> g(s_lock);
  if (--s_keeps == 0 && s_users == 0 && s_library != nullptr) Unload();
}

HttpGetResult HttpGet(const std::string& url, const std::string& agent, size_t bodyLimit) {
  return HttpFetch(url, nullptr, nullptr, agent, bodyLimit);
}

HttpGetResult HttpPost(const std::string& url, const std::string& postData, const std::string& agent,
                       size_t bodyLimit) {
  return HttpFetch(url, &postData, nullptr, agent, bodyLimit);
}

HttpGetResult HttpFetch(const std::string& url, const std::string* postData, std::string* contentType,
                        const std::string& agent, size_t bodyLimit) {
  HttpGetResult result;
  CurlLease lease;
  if (lease.Get() == nullptr) {
    result.error = lease.Error();
    return result;
  }
  const Curl& lib = *lease.Get();
  CURL* curl = lib.easyInit();
  if (!curl) {
    result.error = "libcurl could not start";
    return result;
  }
  Sink sink{&result.body, bodyLimit};
  char errorText[CURL_ERROR_SIZE] = {};
  lib.easySetopt(curl, CURLOPT_URL, url.c_str());
  lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  lib.easySetopt(curl, CURLOPT_MAXREDIRS, 5L);
  lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  lib.easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  lib.easySetopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib.easySetopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  lib.easySetopt(curl, CURLOPT_WRITEDATA, &sink);
  lib.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
  if (!agent.empty()) lib.easySetopt(curl, CURLOPT_USERAGENT, agent.c_str());
  if (postData) {
    // The body may hold zero bytes, so its size is given rather than left to strlen.
    lib.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postData->size()));
    lib.easySetopt(curl, CURLOPT_POSTFIELDS, postData->data());
  }
  CURLcode code = lib.easyPerform(curl);
  lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  if (contentType) {
    char* type = nullptr;
    lib.easyGetinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    *contentType = type ? type : "";
  }
  lib.easyCleanup(curl);
  if (sink.overflow) {
    result.error = "the body is longer than " + std::to_string(bodyLimit) + " bytes";
  } else if (code != CURLE_OK) {
    result.error = errorText[0] ? errorText : lib.easyStrerror(code);
  } else if (result.status >= 400) {
    result.error = "the server answered " + std::to_string(result.status);
  } else {
    result.ok = true;
    return result;
  }
  result.body.clear();
  return result;
}

}  // namespace platform
