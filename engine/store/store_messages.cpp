/*
 * Holds one process-wide message sink under a lock and passes each text to it, or to the standard
 * error stream when no function is set.
 */
#include "engine/store/store_messages.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_sink_lock;
StoreMessageSink g_sink{nullptr, nullptr};

}  // namespace

StoreMessageSink StoreSetMessageSink(StoreMessageSink sink) {
  std::lock_guard<std::mutex> hold(g_sink_lock);
  const StoreMessageSink old = g_sink;
  g_sink = sink;
  return old;
}

void StoreReportMessage(const char* text) {
  StoreMessageSink sink;
  {
    // The sink is copied so that its function runs outside the lock and can itself report or
    // install a sink without a deadlock.
    std::lock_guard<std::mutex> hold(g_sink_lock);
    sink = g_sink;
  }
  if (sink.fn) {
    sink.fn(sink.user, text);
    return;
  }
  std::fprintf(stderr, "Orvalis: %s\n", text);
}
