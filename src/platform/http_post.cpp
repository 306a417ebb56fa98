#include "platform/http_post.h"

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <mutex>

namespace zeljob {
namespace {

// The few entries of libcurl the post needs, from the library loaded at the first post.
struct Curl {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) init = nullptr;
  decltype(&curl_easy_setopt) setopt = nullptr;
  decltype(&curl_easy_perform) perform = nullptr;
  decltype(&curl_easy_getinfo) getinfo = nullptr;
  decltype(&curl_easy_cleanup) cleanup = nullptr;
  decltype(&curl_easy_strerror) strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  std::string problem;  // why it cannot be used
};

template <typename F>
bool Bind(void* library, const char* name, F& into) {
  into = reinterpret_cast<F>(dlsym(library, name));
  return into != nullptr;
}

const Curl& LoadedCurl() {
  static Curl curl;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = dlerror();
      curl.problem = std::string("libcurl cannot be loaded: ") + (why ? why : "libcurl.so.4");
      return;
    }
    const bool all = Bind(library, "curl_global_init", curl.global_init) &&
                     Bind(library, "curl_easy_init", curl.init) &&
                     Bind(library, "curl_easy_setopt", curl.setopt) &&
                     Bind(library, "curl_easy_perform", curl.perform) &&
                     Bind(library, "curl_easy_getinfo", curl.getinfo) &&
                     Bind(library, "curl_easy_cleanup", curl.cleanup) &&
                     Bind(library, "curl_easy_strerror", curl.strerror) &&
                     Bind(library, "curl_slist_append", curl.slist_append) &&
                     Bind(library, "curl_slist_free_all", curl.slist_free_all);
    if (!all) {
      curl.problem = "libcurl.so.4 lacks a function this program needs";
      return;
    }
    // Once, before any thread posts: it is not safe to call beside other threads.
    if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      curl.problem = "libcurl cannot be initialised";
  });
  return curl;
}

// The answer's body is not wanted: it is read and dropped.
size_t DropBody(char* /*data*/, size_t size, size_t count, void* /*user*/) {
  return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* request = static_cast<const HttpPostRequest*>(user);
  return request->give_up && request->give_up() ? 1 : 0;
}

}  // namespace

HttpPostResult HttpPost(const HttpPostRequest& request) {
  HttpPostResult result;
  const Curl& curl = LoadedCurl();
  if (!curl.problem.empty()) {
    result.error = curl.problem;
    return result;
  }
  CURL* handle = curl.init();
  if (handle == nullptr) {
    result.error = "libcurl cannot make a request";
    return result;
  }
  curl_slist* headers =
      curl.slist_append(nullptr, ("Content-Type: " + request.content_type).c_str());
  char error[CURL_ERROR_SIZE] = "";
  const long timeout = static_cast<long>(request.timeout.count());
  curl.setopt(handle, CURLOPT_URL, request.url.c_str());
  curl.setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl.setopt(handle, CURLOPT_NOSIGNAL, 1L);  // other threads run beside it
  curl.setopt(handle, CURLOPT_TIMEOUT_MS, timeout > 0 ? timeout : 1L);
  curl.setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeout > 0 ? timeout : 1L);
  curl.setopt(handle, CURLOPT_POST, 1L);
  curl.setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
  curl.setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  curl.setopt(handle, CURLOPT_HTTPHEADER, headers);
  if (!request.user_agent.empty())
    curl.setopt(handle, CURLOPT_USERAGENT, request.user_agent.c_str());
  curl.setopt(handle, CURLOPT_WRITEFUNCTION, DropBody);
  curl.setopt(handle, CURLOPT_ERRORBUFFER, error);
  curl.setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl.setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl.setopt(handle, CURLOPT_XFERINFODATA, &request);
  const CURLcode code = curl.perform(handle);
  if (code == CURLE_OK) {
    result.answered = true;
    curl.getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    if (!result.Succeeded()) result.error = "the server answered " + std::to_string(result.status);
  } else if (code == CURLE_ABORTED_BY_CALLBACK) {
    result.given_up = true;
    result.error = "it was given up";
  } else {
    result.error = error[0] != '\0' ? error : curl.strerror(code);
  }
  curl.slist_free_all(headers);
  curl.cleanup(handle);
  return result;
}

}  // namespace zeljob
