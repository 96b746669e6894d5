/*
 * Opens the file, checks its kind and size through the descriptor, then reads it in chunks while
 * enforcing the limit again.
 */
#include "engine/platform/file_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

std::optional<std::string> readFileLimited(const std::filesystem::path& file, std::size_t maxBytes,
                                           std::string& problem) {
  // Non-blocking open: a pipe nobody writes to must not hang the reader.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    problem = std::string("cannot be read: ") + std::strerror(errno);
    return std::nullopt;
  }
  // Closes the descriptor on every later return; it is declared after the open check, so it never
  // holds a failed one.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // Asks about the open descriptor, not the path, so the answer holds even if the path is replaced
  // meanwhile.
  if (::fstat(fd, &info) != 0) {
    problem = std::string("cannot be read: ") + std::strerror(errno);
    return std::nullopt;
  }
  if (S_ISDIR(info.st_mode)) {
    problem = "is a directory";
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
    problem = "is not a regular file";
    return std::nullopt;
  }
  const std::string tooLarge = "is larger than " + std::to_string(maxBytes) + " bytes";
  if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > maxBytes) {
    problem = tooLarge;
    return std::nullopt;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string text;
  char buffer[65536];
  while (true) {
    // Blocking mode is back on by now, so a slow pipe writer is waited for.
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data came; try again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = std::string("cannot be read: ") + std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    // Checked before appending, so the text never exceeds the limit: with a limit of 10, ten bytes
    // pass and eleven fail.
    if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
      problem = tooLarge;  // a file that grows while it is read, or a pipe
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace engine
