// The editor-wide preview switches of the editor context.
#include "engine/editor/preview_control.h"
#include "engine/store/editor_context.h"

// Ticks are dropped, not queued, while a busy bracket is open or the previews are stopped.
void PreviewTick(EditorContext* context) {
  if (context->preview_busy != 0 || (context->flags & CONTEXT_PREVIEWS_STOPPED)) return;
  TickerListTick(context->tickers);
}

// Ignores the busy counter and the stopped flag, so single steps work on halted previews.
void PreviewStep(EditorContext* context) { TickerListTick(context->tickers); }

void PreviewBusyBegin(EditorContext* context) { ++context->preview_busy; }

void PreviewBusyEnd(EditorContext* context) {
  // An end without a begin leaves the counter at zero.
  if (context->preview_busy) --context->preview_busy;
}

void PreviewPauseAll(EditorContext* context) { TickerListPauseAll(context->tickers); }

void PreviewResumeAll(EditorContext* context) { TickerListResumeAll(context->tickers); }

int PreviewSetStopped(EditorContext* context, int stop) {
  if (stop)
    context->flags |= CONTEXT_PREVIEWS_STOPPED;
  else
    context->flags &= ~CONTEXT_PREVIEWS_STOPPED;
  return (context->flags & CONTEXT_PREVIEWS_STOPPED) ? 1 : 0;
}

// Zeroes the list's count and leaves its tickers alone.
void PreviewRestart(EditorContext* context) { context->tickers->ticks = 0; }
