// The real terminal, on ncursesw. The screen model is the truth: each show
// writes its cells into stdscr and lets ncurses send only what changed.
//
// Signals that end, stop or resize the program are blocked except while the
// key wait sleeps, so they take effect only there, never in the middle of a
// record write.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/cp437.h"
#include "console/curses_keys.h"
#include "console/platform.h"
#include "console/printer.h"
#include "console/screen.h"

namespace {

SCREEN* Term = nullptr;
bool IsOpen = false;
bool TooSmall = false;      // the terminal is below 80 x 25: only the notice shows
int CursorState = -1;       // what curs_set was last given; -1: not known
cchar_t Glyph[256];

int EscDelay = DefaultEscDelayMs;
KeyDecoder Decoder;
long long LastInputMs = 0;  // when the decoder last got something

// Set by the handler, acted on by the key wait.
volatile sig_atomic_t QuitSignal = 0;
volatile sig_atomic_t StopAsked = 0;
volatile sig_atomic_t ContinueSeen = 0;
volatile sig_atomic_t ResizeSeen = 0;

constexpr int HandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr int HandledCount = sizeof HandledSignals / sizeof HandledSignals[0];
struct sigaction SavedActions[HandledCount];
sigset_t SavedMask;   // the mask before the terminal was taken over
sigset_t WaitMask;    // the mask while the key wait sleeps
bool SignalsInstalled = false;
// Past a file-size limit a write must fail with EFBIG, to be reported like a
// full disk, rather than SIGXFSZ killing the program mid-screen.
void (*SavedXfsz)(int) = SIG_DFL;

extern "C" void OnSignal(int signo) {
  switch (signo) {
    case SIGTSTP: StopAsked = 1; break;
    case SIGCONT: ContinueSeen = 1; break;
    case SIGWINCH: ResizeSeen = 1; break;
    default: QuitSignal = signo; break;
  }
}

void InstallSignals() {
  sigset_t block;
  sigemptyset(&block);
  for (int i = 0; i < HandledCount; ++i) {
    struct sigaction act;
    std::memset(&act, 0, sizeof act);
    act.sa_handler = OnSignal;
    sigemptyset(&act.sa_mask);
    sigaction(HandledSignals[i], nullptr, &SavedActions[i]);
    // A signal the caller ignores (nohup) stays ignored.
    if (SavedActions[i].sa_handler == SIG_IGN) continue;
    sigaction(HandledSignals[i], &act, nullptr);
    sigaddset(&block, HandledSignals[i]);
  }
  sigprocmask(SIG_BLOCK, &block, &SavedMask);
  WaitMask = SavedMask;
  for (int i = 0; i < HandledCount; ++i) sigdelset(&WaitMask, HandledSignals[i]);
  SignalsInstalled = true;
}

void RestoreSignals() {
  if (!SignalsInstalled) return;
  SignalsInstalled = false;
  for (int i = 0; i < HandledCount; ++i) sigaction(HandledSignals[i], &SavedActions[i], nullptr);
  sigprocmask(SIG_SETMASK, &SavedMask, nullptr);
}

// One cell per code page 437 byte. A glyph the terminal would not show one
// column wide is replaced, so the columns never shift.
void BuildGlyphs() {
  for (int b = 0; b < 256; ++b) {
    wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode[b]), L'\0'};
    if (wcwidth(text[0]) != 1) text[0] = b == 0 ? L' ' : L'?';
    setcchar(&Glyph[b], text, A_NORMAL, 0, nullptr);
  }
}

// curs_set: 0 hidden, 1 normal (the low bar), 2 very visible (the block).
int CursorStateFor(int first, int last) { return last - first >= 6 ? 2 : 1; }

void SetCursorState(int state) {
  if (state == CursorState) return;
  // Some terminals' "very visible" sequence (screen, tmux) does not undo
  // "invisible": show the cursor normally first.
  if (state == 2 && CursorState != 1) curs_set(1);
  if (curs_set(state) == ERR && state == 2) curs_set(1);
  CursorState = state;
}

void ShowTooSmall() {
  SetCursorState(0);
  leaveok(stdscr, TRUE);
  werase(stdscr);
  char now[80];
  std::snprintf(now, sizeof now, "\nThis one has %d columns and %d rows.", COLS, LINES);
  mvwaddstr(stdscr, 0, 0, "Parlenza needs a terminal of at least 80 columns and 25 rows.");
  waddstr(stdscr, now);
  waddstr(stdscr, "\nEnlarge the window to go on, or press Esc to quit.");
  wnoutrefresh(stdscr);
  doupdate();
}

void Draw() {
  if (TooSmall) {
    ShowTooSmall();
    return;
  }
  cchar_t line[ScreenCols];
  for (int r = 0; r < ScreenRows; ++r) {
    for (int c = 0; c < ScreenCols; ++c) line[c] = Glyph[Screen.Cells[r][c]];
    mvwadd_wchnstr(stdscr, r, 0, line, ScreenCols);
  }
  bool visible = Screen.CursorVisible || Screen.TypingLine;
  int state = visible ? CursorStateFor(Screen.CursorFirst, Screen.CursorLast) : 0;
  // Hide before drawing and show after it, so the cursor never flickers
  // across the screen.
  if (state == 0) SetCursorState(0);
  leaveok(stdscr, visible ? FALSE : TRUE);
  if (visible) {
    int row = Screen.CursorRow < 1 ? 1 : Screen.CursorRow > ScreenRows ? ScreenRows : Screen.CursorRow;
    int col = Screen.CursorCol < 1 ? 1 : Screen.CursorCol > ScreenCols ? ScreenCols : Screen.CursorCol;
    wmove(stdscr, row - 1, col - 1);
  }
  wnoutrefresh(stdscr);
  doupdate();
  if (state != 0) SetCursorState(state);
}

// Everything again, from a blank terminal: after a resize or a resume the
// terminal's contents are not known.
void RedrawAll() {
  TooSmall = LINES < ScreenRows || COLS < ScreenCols;
  CursorState = -1;
  werase(stdscr);
  clearok(curscr, TRUE);
  Draw();
}

void TakeNewSize() {
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resize_term(ws.ws_row, ws.ws_col);
  RedrawAll();
}

[[noreturn]] void EndBySignal(int signo) {
  // A printer command being waited for would outlive the program.
  EndPrinterCommand();
  PlatformClose();
  std::fflush(nullptr);
  // Die of the signal itself, so whoever started the program sees why.
  signal(signo, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signo);
  _exit(128 + signo);
}

// Esc at the too-small notice: the program ends as Esc at the main menu ends
// it, by the normal exit (terminal given back, files closed, status 0). What
// was being typed is dropped, as with Ctrl-C.
[[noreturn]] void EndAtNotice() {
  werase(stdscr);
  wnoutrefresh(stdscr);
  doupdate();
  PlatformClose();
  std::exit(0);
}

// Ctrl-Z: give the terminal back, stop, and on resume take it again.
void Suspend() {
  endwin();
  struct sigaction dfl, mine;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &mine);
  sigset_t held;
  sigprocmask(SIG_SETMASK, &WaitMask, &held);
  raise(SIGTSTP);
  // Resumed: the SIGCONT has been seen by now.
  sigprocmask(SIG_SETMASK, &held, nullptr);
  sigaction(SIGTSTP, &mine, nullptr);
  ContinueSeen = 0;
  TakeNewSize();
}

// Acts on what the signal handler noted. Returns only when the program goes on.
void HandleSignals() {
  if (QuitSignal != 0) EndBySignal(QuitSignal);
  if (StopAsked) {
    StopAsked = 0;
    Suspend();
  }
  if (ContinueSeen) {
    // Stopped and resumed from outside (kill -STOP, a debugger): a shell may
    // have set its own modes meanwhile. Leaving and taking the terminal again
    // sets every mode afresh.
    ContinueSeen = 0;
    ResizeSeen = 1;
    endwin();
  }
  if (ResizeSeen) {
    ResizeSeen = 0;
    TakeNewSize();
  }
}

// True when the terminal has gone. Called after the wait saw input that no
// key came of; on a terminal that is readable with nothing to read only after
// a hang-up (a half-read character leaves nothing readable).
bool InputHungUp() {
  struct pollfd in;
  in.fd = STDIN_FILENO;
  in.events = POLLIN;
  in.revents = 0;
  if (poll(&in, 1, 0) <= 0) return false;
  if (in.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  int waiting = 0;
  return ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0;
}

// Marks every descriptor above the standard three close-on-exec.
void CloseOnExec() {
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  long most = sysconf(_SC_OPEN_MAX);
  if (most < 0 || most > 65536) most = 65536;
  for (int fd = 3; fd < most; ++fd) {
    int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Refuses, before anything is drawn, a terminal the screens cannot be drawn
// on. Defined at the end of the file, after term.h.
void RequireCursorAddressing();

// The xterm-style sequences for the screens' keys that the terminfo entry
// does not list, so that curses reads them as keys on any terminal.
void DefineXtermKeys() {
  for (int i = 0; i < XtermSequenceCount; ++i)
    if (key_defined(XtermSequences[i].Bytes) == 0) define_key(XtermSequences[i].Bytes, XtermSequences[i].KeyCode);
}

}  // namespace

void PlatformOpen() {
  if (IsOpen) return;
  // Only the character type: the number forms must keep their decimal point
  // whatever the user's locale writes.
  std::setlocale(LC_CTYPE, "");
  // The glyphs need UTF-8 on the terminal; an unset locale should not cost
  // the box drawing on a terminal that almost surely takes it.
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  PlatformCheckTerminal();
  BuildGlyphs();
  // Before newterm, so ncurses leaves the handlers to us.
  InstallSignals();
  SavedXfsz = signal(SIGXFSZ, SIG_IGN);
  use_tioctl(TRUE);  // the terminal's size, not LINES/COLUMNS of the environment
  Term = newterm(nullptr, stdout, stdin);
  if (Term == nullptr) {
    RestoreSignals();
    const char* term = std::getenv("TERM");
    PlatformFatal(std::string("Parlenza cannot use this terminal (TERM=") + (term ? term : "") + ").");
  }
  set_term(Term);
  IsOpen = true;
  static bool exitHook = false;
  if (!exitHook) {
    std::atexit(PlatformClose);
    exitHook = true;
  }
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  DefineXtermKeys();
  EscDelay = EscDelayMs(std::getenv("ESCDELAY"));
  set_escdelay(EscDelay);
  Decoder = KeyDecoder{};
  typeahead(-1);           // always finish a screen, even with keys waiting
  wtimeout(stdscr, 0);     // ncurses never sleeps on a read; the key wait does
  RedrawAll();
}

void PlatformCheckTerminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    PlatformFatal("Parlenza needs a terminal.");
  }
  RequireCursorAddressing();
}

void PlatformClose() {
  if (!IsOpen) return;
  IsOpen = false;
  endwin();
  delscreen(Term);
  Term = nullptr;
  RestoreSignals();
  signal(SIGXFSZ, SavedXfsz);
}

void PlatformShow() {
  if (IsOpen) Draw();
}

// A negative timeout waits for as long as it takes.
std::string PlatformWaitKey(int timeoutMs) {
  if (!IsOpen) return "";
  long long deadline = NowMs() + (timeoutMs > 0 ? timeoutMs : 0);
  bool inputSeen = false;
  for (;;) {
    HandleSignals();
    std::string key = DecodeHeld(Decoder);
    bool refused = false;
    if (key.empty()) {
      wint_t ch = 0;
      int got = wget_wch(stdscr, &ch);
      if (got == KEY_CODE_YES && ch == KEY_RESIZE) {
        RedrawAll();
        continue;
      }
      if (got == KEY_CODE_YES || got == OK) {
        inputSeen = false;
        LastInputMs = NowMs();
        if (got == OK) {
          key = DecodeChar(Decoder, static_cast<char32_t>(ch));
          refused = key.empty() && !DecoderPending(Decoder);
        } else {
          key = DecodeKeyCode(Decoder, static_cast<int>(ch));
        }
      } else if (Decoder.Stage == EscStage::AfterEsc ||
                 (Decoder.Stage == EscStage::InSequence && NowMs() - LastInputMs >= EscDelay)) {
        // curses hands out an Esc only after the Esc delay or with what
        // followed it, so nothing more now means nothing came in time.
        key = DecodePause(Decoder);
      } else {
        if (inputSeen && InputHungUp()) EndBySignal(SIGHUP);
        inputSeen = false;
      }
    }
    if (!key.empty() || refused) {
      if (TooSmall) {
        // Keys for a screen nobody can see; Esc still leaves.
        if (key == "\x1b") EndAtNotice();
        continue;
      }
      if (refused) beep();
      return key;
    }
    // What follows an Esc is in curses' hands already: look again at once.
    if (Decoder.Stage == EscStage::AfterEsc) continue;

    long long now = NowMs();
    long long left = deadline - now;
    bool forever = timeoutMs < 0 || TooSmall;
    if (Decoder.Stage == EscStage::InSequence) {
      // The rest of a sequence is worth its wait whatever the timeout.
      left = LastInputMs + EscDelay - now;
      if (left < 0) left = 0;
      forever = false;
    } else if (!forever && left <= 0) {
      return "";
    }
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(left / 1000);
    ts.tv_nsec = static_cast<long>(left % 1000) * 1000000L;
    struct pollfd in;
    in.fd = STDIN_FILENO;
    in.events = POLLIN;
    in.revents = 0;
    int ready = ppoll(&in, 1, forever ? nullptr : &ts, &WaitMask);
    if (ready > 0) {
      if (in.revents & (POLLHUP | POLLERR | POLLNVAL)) EndBySignal(SIGHUP);
      inputSeen = true;
    } else if (ready < 0 && errno != EINTR) {
      EndBySignal(SIGHUP);
    }
  }
}

long long PlatformClockMs() { return NowMs(); }

std::tm PlatformNow() {
  // The precise clock, as the key wait's timeouts use: time() runs on the
  // kernel's coarse clock and can still give the old second just after the
  // new one began, which makes the clock skip a second.
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm t{};
  localtime_r(&now.tv_sec, &t);
  return t;
}

void PlatformBell() {
  if (IsOpen) beep();
}

// A terminal has no speaker to tune; the bell is the honest stand-in.
void PlatformTone(int, int) { PlatformBell(); }

namespace {

std::string FatalPrefix;

}  // namespace

void PlatformFatal(const std::string& message) {
  PlatformClose();
  std::fflush(stdout);
  std::fprintf(stderr, "%s%s\n", FatalPrefix.c_str(), message.c_str());
  std::exit(1);
}

void PlatformFatalPrefix(const std::string& prefix) { FatalPrefix = prefix; }

void PlatformExec(const std::string& path) {
  PlatformClose();
  std::fflush(nullptr);
  // Nothing of this program's files reaches the other one; close-on-exec
  // rather than close, so a failed exec loses nothing.
  CloseOnExec();
  std::string name = path.substr(path.rfind('/') + 1);
  execl(path.c_str(), name.c_str(), static_cast<char*>(nullptr));
}

// Last in the file: term.h's capability macros (lines, columns, bell, tone...)
// would take over ordinary names in the code above.
#include <term.h>

namespace {

// A terminal terminfo does not know, or one without cursor addressing (dumb).
void RequireCursorAddressing() {
  const char* term = std::getenv("TERM");
  std::string problem;
  if (term == nullptr || *term == '\0') {
    problem = "TERM is not set";
  } else {
    int error = 0;
    if (setupterm(term, STDOUT_FILENO, &error) != OK) {
      problem = std::string("TERM=") + term + " is not in the terminal database";
    } else {
      const char* move = tigetstr("cup");
      bool addressable = move != nullptr && move != reinterpret_cast<const char*>(-1);
      del_curterm(cur_term);
      if (!addressable) problem = std::string("TERM=") + term + " has no cursor addressing";
    }
  }
  if (problem.empty()) return;
  PlatformFatal("Parlenza cannot run on this terminal:\n" + problem +
                ".\nSet TERM to the terminal's own type, for example TERM=xterm-256color.");
}

}  // namespace
