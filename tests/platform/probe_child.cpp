// A child for the process tests: writes what it received (its open descriptors above 2,
// whether standard input is /dev/null, and its arguments) to the file named by
// ZELJOB_PROBE_OUT, then sleeps for ZELJOB_PROBE_SLEEP_MS milliseconds.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* out_path = std::getenv("ZELJOB_PROBE_OUT");
  if (out_path != nullptr) {
    std::string report = "fds=";
    if (DIR* dir = opendir("/proc/self/fd")) {
      const int own = dirfd(dir);
      while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != own) report += std::to_string(fd) + " ";
      }
      closedir(dir);
    }
    struct stat in {
    }, null{};
    const bool is_null = fstat(0, &in) == 0 && stat("/dev/null", &null) == 0 &&
                         in.st_rdev == null.st_rdev && S_ISCHR(in.st_mode);
    report += std::string("\nstdin=") + (is_null ? "null" : "other") + "\n";
    for (int i = 1; i < argc; ++i) {
      report += argv[i];
      report.push_back('\0');
    }
    const std::string tmp = std::string(out_path) + ".tmp";
    if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
      std::fwrite(report.data(), 1, report.size(), f);
      std::fclose(f);
      std::rename(tmp.c_str(), out_path);
    }
  }
  if (const char* ms = std::getenv("ZELJOB_PROBE_SLEEP_MS")) usleep(std::atoi(ms) * 1000);
  return 0;
}
