// The task manager of a transform factory: it runs tasks on a pool of worker threads, one
// thread per processor it reports, and lets the caller wait for them.
#pragma once

#include "platform/com/unknown.h"
#include "platform/dxt/dxt_types.h"

inline constexpr IID IID_IDXTaskManager{0x254DBBC1, 0xF922, 0x11D0, {0x88, 0x3A, 0x3C, 0x8B, 0x00, 0xC1, 0x00, 0x00}};
// The service a transform factory offers the task manager as.
inline constexpr GUID SID_SDXTaskManager{0x4CB26C03, 0xFF93, 0x11D0, {0x81, 0x7E, 0x00, 0x00, 0xF8, 0x75, 0x57, 0xDB}};

// A task: its procedure is called with its data and a flag that stays TRUE (tasks here are
// never asked to stop early).
using PFNDXTASKPROC = void (*)(void* task_data, BOOL* continue_processing);
using PFNDXAPCPROC = void (*)(DWORD completion_data);

struct DXTMTASKINFO {
  PFNDXTASKPROC pfnTaskProc;
  void* pTaskData;
  PFNDXAPCPROC pfnCompletionAPC;  // not offered here: must be null
  DWORD dwCompletionData;
  const GUID* pRequestID;
};

// The members this system uses, in the platform's order.
struct IDXTaskManager : IUnknown {
  static constexpr const IID& kIid = IID_IDXTaskManager;
  virtual HRESULT QueryNumProcessors(ULONG* count) = 0;
  // Queues count tasks. Each event given (events may be null) is reset before its task is
  // queued and set when it has ended; each task id given is filled. Then waits up to
  // wait_period milliseconds (0: not at all; INFINITE: until all have ended): S_OK, or
  // DXTERR_TIMEOUT when some are still running. E_INVALIDARG for no tasks or a task
  // without a procedure, E_NOTIMPL for a completion routine; nothing is queued then.
  virtual HRESULT ScheduleTasks(const DXTMTASKINFO* tasks, HANDLE* events, DWORD* task_ids, ULONG count,
                                ULONG wait_period) = 0;
};

namespace winplat {

// A task manager with a pool of processors threads (0: one per processor of the machine),
// started when the first tasks come; its last release waits for the tasks still queued.
HRESULT CreateTaskManager(ULONG processors, IDXTaskManager** out);

}  // namespace winplat
