/*
 * Holds one process-wide queue of prepared answers, plus the failure handler and the log. The
 * script functions append answers, and ModalIdle, run when a modal's loop is idle, hands the front
 * one to that modal through apply. One mutex guards all of it and is not recursive, so it is
 * released before any callback, log entry or failure report.
 */
#include "platform/ui/ui_script.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/ui/display.h"
#include "platform/ui/modal.h"
#include "platform/ui/window_internal.h"

namespace {

using winplat::ui::ModalKind;
using winplat::ui::ScriptAnswer;

struct Script {
  std::mutex lock;
  bool active = false;
  std::deque<ScriptAnswer> answers;
  std::function<void(const std::string&)> failure;
  std::vector<std::string> log;
};

Script& TheScript() {
  // Allocated once and never deleted, so it can still be used while other static objects are being
  // destroyed.
  static auto* script = new Script;
  return *script;
}

const char* KindName(ModalKind kind) {
  switch (kind) {
    case ModalKind::kDialog:
      return "dialog";
    case ModalKind::kMessageBox:
      return "message box";
    case ModalKind::kMenu:
      return "menu";
    case ModalKind::kColour:
      return "colour chooser";
    case ModalKind::kOpenFile:
      return "open dialog";
    case ModalKind::kSaveFile:
      return "save dialog";
    case ModalKind::kFolder:
      return "folder chooser";
  }
  // Reached only by a value outside the enumerators above.
  return "modal";
}

void Add(ScriptAnswer answer) {
  Script& s = TheScript();
  std::lock_guard<std::mutex> g(s.lock);
  s.answers.push_back(std::move(answer));
}

}  // namespace

namespace winplat::ui {

// Logs first, so a failure leaves a trace even when no handler is set. The handler is copied under
// the lock and called outside it, which lets it call back into the script or read the log without
// deadlock.
void ScriptFailure(const std::string& what) {
  UiLogAdd("failure: " + what);
  std::function<void(const std::string&)> failure;
  {
    Script& s = TheScript();
    std::lock_guard<std::mutex> g(s.lock);
    failure = s.failure;
  }
  if (failure) failure(what);
}

// Decides what an idle modal does next: kContinue keeps its loop running, kDefault makes it end
// with its default answer. The display is asked first, so with one active the script is never
// consulted.
Idle ModalIdle(ModalRun& run, const std::function<void(ScriptAnswer&)>& apply) {
  if (DisplayActive()) {
    WaitForMessages();
    return Idle::kContinue;
  }
  Script& s = TheScript();
  std::unique_lock<std::mutex> lock(s.lock);
  if (!s.active) {
    lock.unlock();
    UiLogAdd(std::string(KindName(run.kind)) + " \"" + run.what + "\" took its default answer");
    return Idle::kDefault;
  }
  // Each run gets one answer. Being idle again after it means the answer did not close the modal.
  if (run.answered) {
    lock.unlock();
    ScriptFailure(std::string(KindName(run.kind)) + " \"" + run.what + "\" was left open by its script");
    return Idle::kDefault;
  }
  run.answered = true;
  // A mismatched answer stays at the front: if a message box opens while a menu answer is next,
  // the box takes its default and the menu answer waits for a later menu.
  if (s.answers.empty() || s.answers.front().kind != run.kind) {
    const std::string next = s.answers.empty() ? "none" : KindName(s.answers.front().kind);
    lock.unlock();
    ScriptFailure(std::string("no script answer for ") + KindName(run.kind) + " \"" + run.what +
                  "\" (next answer: " + next + ")");
    return Idle::kDefault;
  }
  ScriptAnswer answer = std::move(s.answers.front());
  // Removed and unlocked before apply, because an answer can open another modal that comes back
  // here. With a dialog answer and then a message box answer queued, a box opened by the dialog's
  // callback finds its own answer in front.
  s.answers.pop_front();
  lock.unlock();
  apply(answer);
  return Idle::kContinue;
}

namespace script {

void Begin() {
  Script& s = TheScript();
  std::lock_guard<std::mutex> g(s.lock);
  s.active = true;
  // Drops answers left from an earlier script; the failure handler and the log are kept.
  s.answers.clear();
}

void End() {
  std::size_t left;
  {
    Script& s = TheScript();
    std::lock_guard<std::mutex> g(s.lock);
    // Counted before clearing, and reported only after the block has released the lock that
    // ScriptFailure takes.
    left = s.answers.size();
    s.answers.clear();
    s.active = false;
  }
  if (left) ScriptFailure(std::to_string(left) + " script answer(s) were not used");
}

bool Active() {
  Script& s = TheScript();
  std::lock_guard<std::mutex> g(s.lock);
  return s.active;
}

// An empty handler is allowed: failures are then only logged.
void SetFailureHandler(std::function<void(const std::string&)> handler) {
  Script& s = TheScript();
  std::lock_guard<std::mutex> g(s.lock);
  s.failure = std::move(handler);
}

void Dialog(std::function<void(HWND)> run) {
  ScriptAnswer a;
  a.kind = ModalKind::kDialog;
  a.dialog = std::move(run);
  Add(std::move(a));
}

void MessageBox(int answer, std::function<void(const MessageBoxView&)> check) {
  ScriptAnswer a;
  a.kind = ModalKind::kMessageBox;
  a.box_answer = answer;
  a.box_check = std::move(check);
  Add(std::move(a));
}

void Menu(std::function<UINT(const MenuView&)> pick) {
  ScriptAnswer a;
  a.kind = ModalKind::kMenu;
  a.menu = std::move(pick);
  Add(std::move(a));
}

void Menu(UINT id) {
  // Wraps the fixed id in a callback that ignores the rows, so both forms queue the same kind of
  // answer.
  Menu([id](const MenuView&) { return id; });
}

void Colour(std::function<std::optional<COLORREF>(COLORREF)> pick) {
  ScriptAnswer a;
  a.kind = ModalKind::kColour;
  a.colour = std::move(pick);
  Add(std::move(a));
}

void OpenFile(std::function<std::optional<std::string>(FileDialogView&)> pick) {
  ScriptAnswer a;
  a.kind = ModalKind::kOpenFile;
  // The open, save and folder answers share this field; only kind tells them apart, so an open
  // answer does not fit a save dialog.
  a.file = std::move(pick);
  Add(std::move(a));
}

void SaveFile(std::function<std::optional<std::string>(FileDialogView&)> pick) {
  ScriptAnswer a;
  a.kind = ModalKind::kSaveFile;
  a.file = std::move(pick);
  Add(std::move(a));
}

void Folder(std::function<std::optional<std::string>(FileDialogView&)> pick) {
  ScriptAnswer a;
  a.kind = ModalKind::kFolder;
  a.file = std::move(pick);
  Add(std::move(a));
}

std::size_t Unused() {
  Script& s = TheScript();
  std::lock_guard<std::mutex> g(s.lock);
  return s.answers.size();
}

}  // namespace script

std::vector<std::string> UiLog() {
  Script& s = TheScript();
  std::lock_guard<std::mutex> g(s.lock);
  // Returns a copy made under the lock, so the caller can walk it while entries are still being
  // added.
  return s.log;
}

void UiLogClear() {
  Script& s = TheScript();
  std::lock_guard<std::mutex> g(s.lock);
  s.log.clear();
}

// Takes the lock itself, so it must not be called with the lock held.
void UiLogAdd(const std::string& entry) {
  std::fprintf(stderr, "ui: %s\n", entry.c_str());
  Script& s = TheScript();
  std::lock_guard<std::mutex> g(s.lock);
  s.log.push_back(entry);
}

}  // namespace winplat::ui
