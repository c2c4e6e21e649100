// The engine lock around the editor's own window procedures (the preview, its position bar
// and the geometry canvas). The outermost call of any of them on a thread holds the lock for
// its whole run; calls nested inside it (messages sent from a handler) neither wait nor add a
// hold, through one re-entry count that the three procedures share.
#pragma once

class EditorWindowLock {
 public:
  EditorWindowLock();
  ~EditorWindowLock();
  EditorWindowLock(const EditorWindowLock&) = delete;
  EditorWindowLock& operator=(const EditorWindowLock&) = delete;

 private:
  bool kept_;
};
