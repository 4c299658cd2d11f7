// Where print jobs go: appended to "Printer.txt" by default, or to the file
// or the command that PARLENZA_PRINTER names ("|lp -d clubhouse" pipes each
// job to lp). A destination that fails makes the job failed with the
// system's reason; the report shows it and the program goes on.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/printer.h"

extern char** environ;

namespace {

const char* const DefaultPrinterFile = "Printer.txt";
// Enough of a failing command's error output for the one-line message box.
constexpr std::size_t MaxCommandError = 200;

bool JobActive = false;    // between the first line (or PrinterJobBegin) and PrinterJobEnd
bool JobOpen = false;      // the destination has been opened for this job
bool JobFailed = false;
bool WriteBrokePipe = false;
std::string Failure;

int OutFd = -1;
pid_t Child = -1;
int ErrFd = -1;            // the command's error output, read when it fails
std::string DestName;      // path or command name, for messages

// Messages are shown on the code page 437 screen; names and a command's
// error text come as UTF-8.
std::string ForScreen(const std::string& utf8) {
  std::string out;
  for (char c : Utf8ToCp437(utf8)) {
    unsigned char b = static_cast<unsigned char>(c);
    out.push_back(b < 32 || b == 127 ? ' ' : c);
  }
  return out;
}

void Fail(const std::string& reason) {
  if (!JobFailed) Failure = reason;
  JobFailed = true;
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

void OpenFile(const std::string& path) {
  DestName = path;
  OutFd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (OutFd < 0) Fail("Cannot open " + ForScreen(path) + ": " + std::strerror(errno));
}

// Started without a shell: the words are the program and its arguments, so
// nothing in the variable is ever interpreted as shell syntax.
void StartCommand(const std::string& command) {
  std::vector<std::string> words = SplitWords(command);
  if (words.empty()) {
    Fail("The printer command in PARLENZA_PRINTER is empty");
    return;
  }
  DestName = words[0];

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    Fail("Cannot start " + ForScreen(DestName) + ": " + std::strerror(errno));
    return;
  }
  // Its standard output would scribble over the screen; its error output is
  // kept for the message when it fails.
  FILE* err = std::tmpfile();
  if (err != nullptr) {
    ErrFd = dup(fileno(err));
    std::fclose(err);
    if (ErrFd >= 0) fcntl(ErrFd, F_SETFD, FD_CLOEXEC);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (ErrFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, ErrFd, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }

  // The command gets ordinary signal handling whatever this program has set.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    Fail("Cannot start " + ForScreen(DestName) + ": " + std::strerror(rc));
    return;
  }
  Child = pid;
  OutFd = fds[1];
}

void OpenDestination() {
  JobOpen = true;
  const char* setting = std::getenv("PARLENZA_PRINTER");
  std::string dest = setting != nullptr ? setting : "";
  if (dest.empty()) {
    OpenFile(DefaultPrinterFile);
  } else if (dest[0] == '|') {
    StartCommand(dest.substr(1));
  } else {
    OpenFile(dest);
  }
}

void WriteAll(const std::string& bytes) {
  // A command that has already exited must not take the program with it.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  bool toPipe = Child > 0;
  if (toPipe) sigaction(SIGPIPE, &ignore, &old);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(OutFd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) WriteBrokePipe = true;
      Fail("Cannot write to " + ForScreen(DestName) + ": " + std::strerror(errno));
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (toPipe) sigaction(SIGPIPE, &old, nullptr);
}

// The first line the command wrote to its error output, if any.
std::string CommandError() {
  if (ErrFd < 0) return "";
  char buf[MaxCommandError + 1];
  ssize_t n = pread(ErrFd, buf, MaxCommandError, 0);
  if (n <= 0) return "";
  std::string text(buf, static_cast<std::size_t>(n));
  std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return "";
  std::size_t end = text.find_first_of("\r\n", start);
  std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return ForScreen(line);
}

void CloseDestination() {
  if (OutFd >= 0) {
    int rc = close(OutFd);
    int err = errno;
    OutFd = -1;
    if (rc != 0 && err != EINTR && Child <= 0) {
      Fail("Cannot close " + ForScreen(DestName) + ": " + std::strerror(err));
    }
  }
  if (Child > 0) {
    int status = 0;
    pid_t got;
    do {
      got = waitpid(Child, &status, 0);
    } while (got < 0 && errno == EINTR);
    Child = -1;
    std::string name = ForScreen(DestName);
    std::string reason;
    if (got < 0) {
      reason = "Cannot wait for " + name + ": " + std::strerror(errno);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      reason = name + " failed with exit status " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
      reason = name + " was ended by signal " + std::to_string(WTERMSIG(status));
    }
    if (!reason.empty()) {
      std::string said = CommandError();
      if (!said.empty()) reason += ": " + said;
      // The command's own failure explains a broken pipe better than the pipe does.
      if (WriteBrokePipe) JobFailed = false;
      Fail(reason);
    }
  }
  if (ErrFd >= 0) {
    close(ErrFd);
    ErrFd = -1;
  }
  JobOpen = false;
}

void StartJob() {
  JobActive = true;
  JobOpen = false;
  JobFailed = false;
  WriteBrokePipe = false;
  Failure.clear();
}

}  // namespace

void PrinterJobBegin() {
  // A job abandoned half-way (its routine left early) is closed first.
  if (JobOpen) CloseDestination();
  PrinterResetLine();
  StartJob();
}

bool PrinterJobEnd() {
  if (PrinterColumn() > 0) LPrintEndLine();
  if (!JobActive) return !JobFailed;
  if (JobOpen) CloseDestination();
  JobActive = false;
  return !JobFailed;
}

bool PrinterFailed() { return JobFailed; }

const std::string& PrinterFailure() { return Failure; }

void PrinterDeliverLine(const std::string& line) {
  if (!JobActive) StartJob();
  if (JobFailed) return;
  if (!JobOpen) OpenDestination();
  if (JobFailed) return;
  WriteAll(Cp437ToUtf8(line) + "\r\n");
}
