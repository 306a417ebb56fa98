// One HTTP POST of a text to a URL through libcurl, loaded only when a post is made (a run
// that posts nothing maps no part of it), bounded in time and given up on request.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace zeljob {

struct HttpPostResult {
  bool answered = false;  // the server sent a response (any status)
  long status = 0;        // its HTTP status
  std::string error;      // why there was no response (libcurl's words), or why it failed
  bool given_up = false;  // ended because give_up said so

  bool Succeeded() const { return answered && status >= 200 && status < 300; }
};

struct HttpPostRequest {
  std::string url;
  std::string body;
  std::string content_type = "application/json";
  std::string user_agent;
  std::chrono::milliseconds timeout{10000};  // the whole exchange, connection included
  // Asked about once a second at least while the post waits; true ends it.
  std::function<bool()> give_up;
};

// Posts the body; http and https only, no redirects followed.
HttpPostResult HttpPost(const HttpPostRequest& request);

}  // namespace zeljob
