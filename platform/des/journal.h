// The journal of calls and the fault plan of the editing-timeline objects, for tests.
//
// Every method of the timeline, its nodes, the property setter and the media detector is a
// call the journal can record: the object (its kind and a number of its own, "track#12"), the
// method ("IAMTimelineTrack::SrcAdd"), its input arguments as text and its result. A fault
// plan makes the nth call of a method, counted from the moment the fault was planned, answer
// a given result without doing anything; the journal shows such a call with that result.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/com/unknown.h"

namespace winplat::des {

struct JournalEntry {
  std::string object;     // "timeline#1", "group#2", "setter#7", ...
  std::string method;     // "IAMTimelineObj::SetStartStop"
  std::string arguments;  // "0, 50000000"
  HRESULT result;
};

// Records every call from now on, after dropping what was recorded before.
void StartJournal();
// Stops recording; what was recorded stays readable.
void StopJournal();
std::vector<JournalEntry> JournalEntries();

// The nth call (from 1) of method from now on answers result. Several faults may be planned,
// for the same method or others.
void PlanFault(const std::string& method, int nth, HRESULT result);
// Drops every planned fault and the call counts.
void ClearFaults();

// The text of one argument of each kind the methods take.
std::string JournalText(std::int32_t value);
std::string JournalText(std::int64_t value);
std::string JournalText(double value);
std::string JournalText(const char16_t* text);  // a BSTR
std::string JournalText(const GUID& guid);
std::string JournalText(const IUnknown* object);  // a journaled object's name, or "null"
inline std::string JournalText(const std::string& text) { return text; }
// An argument whose text costs something to make is passed as a function that makes it, so
// that nothing is made while the journal is off.
template <typename MakeText>
  requires std::is_invocable_r_v<std::string, MakeText>
std::string JournalText(const MakeText& make) {
  return make();
}

template <typename... Args>
std::string FormatArguments(const Args&... args) {
  std::string out;
  bool first = true;
  ((out += (first ? "" : ", ") + JournalText(args), first = false), ...);
  return out;
}

// A number of its own for each journaled object of the process, from 1.
LONG NextObjectNumber();

// The base of every journaled object: Call runs a method's body unless the plan fails it,
// and records it.
class Journaled {
 public:
  virtual ~Journaled() = default;
  // The object's name in the journal.
  virtual std::string JournalName() const = 0;

 protected:
  template <typename Body, typename... Args>
  HRESULT Call(const char* method, Body&& body, const Args&... args) const {
    HRESULT result;
    if (!TakeFault(method, &result)) result = body();
    if (JournalOn()) Record(method, FormatArguments(args...), result);
    return result;
  }

 private:
  static bool TakeFault(const char* method, HRESULT* result);
  static bool JournalOn();
  void Record(const char* method, std::string arguments, HRESULT result) const;
};

}  // namespace winplat::des
