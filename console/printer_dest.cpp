// Where print jobs go: appended to "Printer.txt" by default, or to the file,
// FIFO or character device that PARLENZA_PRINTER names, or piped to the
// command it names ("|lp -d clubhouse" pipes each job to lp). Nothing here
// waits: the destination is opened and written without blocking, what it
// cannot take yet is kept for the next line or the end of the job, and the
// command is reaped only once it has ended. A destination that fails makes
// the job failed with the reason; the report shows it and the program goes on.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/printer.h"
#include "console/system.h"
#include "files/files.h"
#include "files/names.h"
#include "store/record.h"

extern char** environ;

namespace {

// Enough of a failing command's error output for the one-line message box.
constexpr std::size_t MaxCommandError = 200;
// An abandoned command that has not ended this long after SIGTERM gets SIGKILL.
constexpr auto AbandonGrace = std::chrono::seconds(2);

bool JobActive = false;    // between the first line (or PrinterJobBegin) and the job's end
bool JobOpen = false;      // the destination has been opened for this job
bool JobFailed = false;
bool JobAbandoned = false;
bool WriteBrokePipe = false;
std::string JobFailure;

int OutFd = -1;
bool OutRegular = false;   // the destination is a regular file
std::string Pending;       // bytes of the job the destination has not taken yet
// What a regular file is sent in: nobody watches it fill, so the lines go in
// writes of this size, and the rest at the job's end, rather than one write
// (and the signal changes around it) a line.
constexpr std::size_t FileBatchBytes = 16384;
pid_t Child = -1;
int ErrFd = -1;            // the command's error output, read when it fails
std::string DestName;      // path or command name, for messages
bool TermSent = false;
bool KillSent = false;
std::chrono::steady_clock::time_point TermSentAt;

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

void FailJob(const std::string& reason) {
  if (!JobFailed) JobFailure = reason;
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

// A line printer is a character device; a FIFO leads to a program that
// prints. Anything else (a disk, a socket) is no place for a sheet.
bool IsPrinterKind(mode_t mode) { return S_ISREG(mode) || S_ISFIFO(mode) || S_ISCHR(mode); }

std::string RefusedAsStoreFile(const std::string& name) {
  return "Cannot print to " + name + ": it is one of Parlenza's data files";
}

// Checked by device and inode before the open and again on the descriptor
// after it, so no link, second path or swap in between can lead a sheet
// into the club's data.
void OpenPrinterFile(const std::string& path) {
  DestName = path;
  const std::string name = ForScreen(path);
  struct stat st;
  bool existed = FileStatPath(path.c_str(), st) == 0;
  if (existed && IsStoreFile(st.st_dev, st.st_ino)) {
    FailJob(RefusedAsStoreFile(name));
    return;
  }
  // Non-blocking: a FIFO nobody reads fails at once instead of waiting for a
  // reader, and no write can wait for a slow device.
  int flags = O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY;
  int error = FileOpen(path.c_str(), existed ? flags : flags | O_EXCL, 0666, OutFd);
  if (error == EEXIST && !existed) {
    existed = true;
    error = FileOpen(path.c_str(), flags, 0666, OutFd);
  }
  if (error != 0) {
    OutFd = -1;
    if (error == ENXIO && FileStatPath(path.c_str(), st) == 0 && S_ISFIFO(st.st_mode)) {
      FailJob(FileFailure("open", name, "the FIFO has no reader"));
    } else {
      FailJob(FileFailure("open", name, error));
    }
    return;
  }
  std::string refusal;
  if (int failed = FileStat(OutFd, st); failed != 0) {
    refusal = FileFailure("open", name, failed);
  } else if (IsStoreFile(st.st_dev, st.st_ino)) {
    refusal = RefusedAsStoreFile(name);
    // Made by this open under a data file's name: it must not stay behind.
    if (!existed) FileUnlink(path.c_str());
  } else if (!IsPrinterKind(st.st_mode)) {
    refusal = "Cannot print to " + name + ": not a file, a FIFO or a character device";
  }
  OutRegular = S_ISREG(st.st_mode);
  if (!refusal.empty()) {
    FileClose(OutFd);
    FailJob(refusal);
  }
}

// Started without a shell: the words are the program and its arguments, so
// nothing in the variable is ever interpreted as shell syntax. A bare name is
// looked up as Vandrel4 is, never in the data folder.
void StartCommand(const std::string& command) {
  std::vector<std::string> words = SplitWords(command);
  if (words.empty()) {
    FailJob("The printer command in PARLENZA_PRINTER is empty");
    return;
  }
  DestName = words[0];
  std::string program = words[0].find('/') != std::string::npos ? words[0] : FindProgram(words[0]);
  if (program.empty()) {
    FailJob(FileFailure("start", ForScreen(DestName), ENOENT));
    return;
  }

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    const int error = errno;
    FailJob(FileFailure("start", ForScreen(DestName), error));
    return;
  }
  // Only this end: the command reads as it always does.
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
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
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  FileClose(fds[0]);
  if (rc != 0) {
    FileClose(fds[1]);
    FailJob(FileFailure("start", ForScreen(DestName), rc));
    return;
  }
  Child = pid;
  OutFd = fds[1];
  // However the program ends, the command does not outlive it.
  static bool exitHook = false;
  if (!exitHook) {
    std::atexit(EndPrinterCommand);
    exitHook = true;
  }
}

void OpenDestination() {
  JobOpen = true;
  const char* setting = std::getenv("PARLENZA_PRINTER");
  std::string dest = setting != nullptr ? setting : "";
  if (dest.empty()) {
    OpenPrinterFile(PrinterFileName);
  } else if (dest[0] == '|') {
    StartCommand(dest.substr(1));
  } else {
    OpenPrinterFile(dest);
  }
}

// Writes what the destination takes now; the rest stays pending.
void SendPending() {
  if (OutFd < 0 || Pending.empty()) return;
  // A reader that has gone (a command that quit, a FIFO closed) must not take
  // the program with it; a regular file has no reader.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (!OutRegular) sigaction(SIGPIPE, &ignore, &old);
  std::size_t written = 0;
  int error = FileWriteAll(OutFd, Pending.data(), Pending.size(), -1, &written);
  if (!OutRegular) sigaction(SIGPIPE, &old, nullptr);
  if (error == EAGAIN) {
    Pending.erase(0, written);
    return;
  }
  Pending.clear();
  if (error != 0) {
    if (error == EPIPE) WriteBrokePipe = true;
    FailJob(FileFailure("write to", ForScreen(DestName), error));
  }
}

// The first line the command wrote to its error output, if any.
std::string CommandError() {
  if (ErrFd < 0) return "";
  char buf[MaxCommandError + 1];
  std::size_t n = 0;
  if (FileRead(ErrFd, buf, MaxCommandError, 0, n) != 0 || n == 0) return "";
  std::string text(buf, n);
  std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return "";
  std::size_t end = text.find_first_of("\r\n", start);
  std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return ForScreen(line);
}

void CloseOutput() {
  if (OutFd < 0) return;
  int error = FileClose(OutFd);
  // A pipe's close says nothing the command's exit status does not.
  if (error != 0 && error != EINTR && Child <= 0) {
    FailJob(FileFailure("close", ForScreen(DestName), error));
  }
}

// True once the command has ended (or there is none); how it ended is noted.
bool ReapCommand() {
  if (Child <= 0) return true;
  int status = 0;
  pid_t got = waitpid(Child, &status, WNOHANG);
  if (got == 0 || (got < 0 && errno == EINTR)) {
    if (TermSent && !KillSent && std::chrono::steady_clock::now() - TermSentAt >= AbandonGrace) {
      kill(Child, SIGKILL);
      KillSent = true;
    }
    return false;
  }
  int waitError = errno;
  Child = -1;
  if (JobAbandoned) return true;
  std::string name = ForScreen(DestName);
  std::string reason;
  if (got < 0) {
    reason = FileFailure("wait for", name, waitError);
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
    FailJob(reason);
  }
  return true;
}

void CloseErrorOutput() {
  if (ErrFd >= 0) FileClose(ErrFd);
}

void StartJob() {
  JobActive = true;
  JobOpen = false;
  JobFailed = false;
  JobAbandoned = false;
  WriteBrokePipe = false;
  JobFailure.clear();
  Pending.clear();
  OutRegular = false;
  TermSent = false;
  KillSent = false;
}

}  // namespace

void PrinterJobBegin() {
  // A job its routine left half-way is dropped, not waited for.
  if (JobOpen) {
    Pending.clear();
    CloseOutput();
    if (Child > 0) {
      kill(Child, SIGKILL);
      while (waitpid(Child, nullptr, 0) < 0 && errno == EINTR) {
      }
      Child = -1;
    }
    CloseErrorOutput();
    JobOpen = false;
  }
  PrinterResetLine();
  StartJob();
}

bool PrinterJobFinish() {
  if (PrinterColumn() > 0) LPrintEndLine();
  if (!JobActive) return true;
  if (JobOpen) {
    if (!JobFailed) SendPending();
    if (JobFailed) Pending.clear();
    if (!Pending.empty()) return false;
    // Closed before the wait, so the command sees the end of its input.
    CloseOutput();
    if (!ReapCommand()) return false;
    CloseErrorOutput();
    JobOpen = false;
  }
  JobActive = false;
  return true;
}

void PrinterAbandonJob() {
  if (!JobActive || JobAbandoned) return;
  JobAbandoned = true;
  JobFailed = true;
  JobFailure = "Print job to " + ForScreen(DestName) + " abandoned";
  Pending.clear();
  if (OutFd >= 0) FileClose(OutFd);
  if (Child > 0) {
    kill(Child, SIGTERM);
    TermSent = true;
    TermSentAt = std::chrono::steady_clock::now();
  }
}

std::string PrinterDestinationName() { return ForScreen(DestName); }

void EndPrinterCommand() {
  if (Child > 0) kill(Child, SIGKILL);
}

bool PrinterJobDelivered(std::string* failure) {
  if (JobFailed && failure != nullptr) *failure = JobFailure;
  return !JobFailed;
}

void PrinterDeliverLine(const std::string& line) {
  if (!JobActive) StartJob();
  if (JobFailed) return;
  if (!JobOpen) OpenDestination();
  if (JobFailed) return;
  Pending += Cp437ToUtf8(line);
  Pending += "\r\n";
  if (!OutRegular || Pending.size() >= FileBatchBytes) SendPending();
}
