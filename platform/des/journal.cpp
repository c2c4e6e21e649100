/*
 * Keeps the recorded calls and the planned faults in one process-wide State behind one mutex.
 * Journaled::Call first asks TakeFault whether to skip the body, then passes the outcome to
 * Record. Two atomic flags let calls avoid the lock while neither feature is in use.
 */
#include "platform/des/journal.h"

#include <atomic>
#include <charconv>
#include <map>
#include <mutex>

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/win/registry_encoding.h"

namespace winplat::des {

namespace {

// nth is an absolute call count, compared with State::calls.
struct Fault {
  int nth;
  HRESULT result;
};

struct State {
  std::mutex lock;
  std::vector<JournalEntry> entries;
  std::map<std::string, int, std::less<>> calls;  // per method, since the plan began
  std::map<std::string, std::vector<Fault>, std::less<>> faults;
};

// Built on first use, so it is ready even for calls made during static initialisation.
State& Shared() {
  static State state;
  return state;
}

std::atomic<bool> g_recording{false};
std::atomic<bool> g_faults_planned{false};

}  // namespace

LONG NextObjectNumber() {
  static std::atomic<LONG> last{0};
  return ++last;
}

void StartJournal() {
  State& s = Shared();
  std::lock_guard guard(s.lock);
  s.entries.clear();
  g_recording = true;
}

void StopJournal() { g_recording = false; }

std::vector<JournalEntry> JournalEntries() {
  State& s = Shared();
  std::lock_guard guard(s.lock);
  return s.entries;
}

void PlanFault(const std::string& method, int nth, HRESULT result) {
  State& s = Shared();
  std::lock_guard guard(s.lock);
  // Turns the relative nth into an absolute one: with 3 calls counted so far, nth = 2 is stored as
  // 5.
  s.faults[method].push_back({s.calls[method] + nth, result});
  g_faults_planned = true;
}

void ClearFaults() {
  State& s = Shared();
  std::lock_guard guard(s.lock);
  s.faults.clear();
  s.calls.clear();
  g_faults_planned = false;
}

bool Journaled::TakeFault(const char* method, HRESULT* result) {
  // Calls are counted only while a fault is planned; PlanFault adds the current count, so
  // uncounted earlier calls do not matter.
  if (!g_faults_planned) return false;
  State& s = Shared();
  std::lock_guard guard(s.lock);
  const int call = ++s.calls[method];
  const auto planned = s.faults.find(std::string_view(method));
  if (planned == s.faults.end()) return false;
  for (const Fault& fault : planned->second) {
    if (fault.nth == call) {
      *result = fault.result;
      return true;
    }
  }
  return false;
}

bool Journaled::JournalOn() { return g_recording; }

void Journaled::Record(const char* method, std::string arguments, HRESULT result) const {
  JournalEntry entry{JournalName(), method, std::move(arguments), result};
  State& s = Shared();
  std::lock_guard guard(s.lock);
  // Checked again under the lock, because recording may have stopped since Call looked.
  if (g_recording) s.entries.push_back(std::move(entry));
}

std::string JournalText(std::int32_t value) { return std::to_string(value); }
std::string JournalText(std::int64_t value) { return std::to_string(value); }

// Writes the shortest text that reads back as the same double, so 0.1 stays "0.1".
std::string JournalText(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

std::string JournalText(const char16_t* text) {
  if (!text) return "null";
  return '"' + reg::Utf8FromUtf16(BstrView(const_cast<BSTR>(text))) + '"';
}

std::string JournalText(const GUID& guid) { return GuidText(guid); }

std::string JournalText(const IUnknown* object) {
  if (!object) return "null";
  // A cross-cast: IUnknown and Journaled are unrelated bases, so only the object's run-time type
  // can link them.
  const auto* named = dynamic_cast<const Journaled*>(object);
  return named ? named->JournalName() : "object";
}

}  // namespace winplat::des
