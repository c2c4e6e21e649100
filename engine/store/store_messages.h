// Where the effect store's messages go. The description reader reports its errors and the
// settings file its failed saves here; the editor installs a sink that shows them in its
// error box, and without one they go to the standard error stream.
#pragma once

// Receives the finished message text (Latin-1); user is the value given with the sink.
using StoreMessageFn = void (*)(void* user, const char* text);

// Installs a sink (null: the standard error stream) and answers the one it replaces.
struct StoreMessageSink {
  StoreMessageFn fn;
  void* user;
};
StoreMessageSink StoreSetMessageSink(StoreMessageSink sink);

void StoreReportMessage(const char* text);
