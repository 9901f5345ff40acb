// The process stand-ins (see the header), on fork/exec and /proc.
#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/UniqueFd.h"

namespace platform {
namespace {

// What the helper processes of StartDetached tell the caller through the
// pipe: the started process's identifier, or why exec failed.
struct StartMessage {
  enum Kind : int { kStarted = 1, kExecFailed = 2, kForkFailed = 3 } kind;
  int value;
};

void Tell(int fd, StartMessage::Kind kind, int value) {
  const StartMessage message{kind, value};
  // One write below PIPE_BUF is atomic; nothing can be done when it fails.
  [[maybe_unused]] const ssize_t written = ::write(fd, &message, sizeof message);
}

std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string ProcFile(pid_t pid, const char* name) {
  return "/proc/" + std::to_string(pid) + "/" + name;
}

}  // namespace

std::optional<pid_t> StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                                   std::string* reason) {
  // Everything the helpers use is made before fork: after it only calls that
  // are safe in the child of a process that may have threads.
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    if (reason) *reason = std::strerror(errno);
    return std::nullopt;
  }
  UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
  const pid_t helper = ::fork();
  if (helper < 0) {
    if (reason) *reason = std::strerror(errno);
    return std::nullopt;
  }
  if (helper == 0) {
    // The helper starts the program in a new session and exits at once, so
    // the program is nobody's child to wait for (the system's detached start).
    ::setsid();
    const pid_t started = ::fork();
    if (started < 0) {
      Tell(fds[1], StartMessage::kForkFailed, errno);
      ::_exit(1);
    }
    if (started == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      ::execv(program.c_str(), argv.data());
      Tell(fds[1], StartMessage::kExecFailed, errno);
      ::_exit(127);
    }
    Tell(fds[1], StartMessage::kStarted, started);
    ::_exit(0);
  }
  writeEnd.Reset();
  int status = 0;
  while (::waitpid(helper, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes when the helper has exited and the program has exec'd
  // (the write end is closed on exec), so reading to its end waits for both.
  std::optional<pid_t> started;
  int failure = 0;
  StartMessage message{};
  for (;;) {
    const ssize_t n = ::read(readEnd.Get(), &message, sizeof message);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof message)) break;
    if (message.kind == StartMessage::kStarted)
      started = message.value;
    else
      failure = message.value;
  }
  if (failure != 0 || !started) {
    if (reason) *reason = failure != 0 ? std::strerror(failure) : "the helper process ended unexpectedly";
    return std::nullopt;
  }
  return started;
}

std::optional<std::vector<std::string>> ProcessArguments(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream file(ProcFile(pid, "cmdline"), std::ios::binary);
  if (!file) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A process that has exited (a zombie) shows no arguments.
  if (text.empty()) return std::nullopt;
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    arguments.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

bool TerminateIfRunning(pid_t pid, const std::string& program,
                        const std::function<bool(const std::vector<std::string>&)>& matches) {
  if (pid <= 0) return false;
  // A descriptor for the process fixes which process is meant: should it
  // end and its identifier be reused after the checks, the signal fails
  // instead of reaching the newcomer. Kernels without it fall back to kill.
  UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!process && errno != ENOSYS) return false;
  char exe[PATH_MAX];
  const ssize_t length = ::readlink(ProcFile(pid, "exe").c_str(), exe, sizeof exe - 1);
  if (length <= 0) return false;
  if (std::string(exe, static_cast<std::size_t>(length)) != Resolved(program)) return false;
  const std::optional<std::vector<std::string>> arguments = ProcessArguments(pid);
  if (!arguments || !matches(*arguments)) return false;
  if (process) return ::syscall(SYS_pidfd_send_signal, process.Get(), SIGKILL, nullptr, 0) == 0;
  return ::kill(pid, SIGKILL) == 0;
}

}  // namespace platform
