// The registry's file on disk and the tree loaded from it.
//
// The file is named by the environment variable ORV_REGISTRY; without it, it is
// $XDG_CONFIG_HOME/orvalis/registry.reg, or ~/.config/orvalis/registry.reg when XDG_CONFIG_HOME
// is unset or not absolute (those folders are made on the first write). A missing file is an
// empty registry. Every change rewrites the whole file: under an exclusive flock on a lock
// file of its own beside it (".orvreg-<hash of its name>.lock") it reloads the file, applies
// the change, writes ".orvreg-<hash>.tmpXXXXXX" beside it and renames that over the file, so a
// reader sees either the old or the new file; the short names fit beside a file of any legal
// name length. Readers
// reload when the file's device, inode, size or modification time changed; the loaded file
// stays open so that its inode number cannot come back for a newer file.
#pragma once

#include <functional>
#include <string>

#include "platform/win/registry_tree.h"
#include "platform/win/win_types.h"

struct stat;

namespace winplat::reg {

struct StorePath {
  std::string file;         // empty when no home folder can be found
  bool is_default = false;  // not named by ORV_REGISTRY: its folders may be made
};
StorePath ResolveStorePath();

// Not thread-safe: the registry calls hold one mutex around it.
class StoreFile {
 public:
  StoreFile() = default;
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;
  ~StoreFile();

  // Brings the tree up to date with the file named now. ERROR_BADDB when the file is
  // malformed (problem() says why), another error when it cannot be read.
  LONG Refresh();
  const Tree& tree() const { return tree_; }
  // Time of the loaded file's last change; zero when there is no file.
  FILETIME FileTime() const;
  // Why the file was refused as malformed, with its line; empty when it was not.
  const std::string& problem() const { return problem_; }

  // Applies change to a copy of the freshly loaded tree under the file lock; when change
  // succeeds and sets *changed, writes that copy back. A failed write leaves both the file
  // and the loaded tree as they were.
  using Change = std::function<LONG(Tree* tree, bool* changed)>;
  LONG Update(const Change& change);

 private:
  struct Stamp {
    bool exists = false;
    unsigned long long device = 0, inode = 0, size = 0;
    long long mtime_sec = 0, mtime_nsec = 0;
    bool operator==(const Stamp&) const = default;
  };

  static Stamp StampOf(const struct stat& st);
  void Forget();
  LONG RefreshAt(const std::string& file);
  LONG Load();
  LONG Write(const std::string& text);
  void Hold(int fd, const Stamp& stamp);

  std::string path_;
  bool loaded_ = false;
  Stamp stamp_;
  int held_fd_ = -1;
  LONG state_ = 0;
  std::string problem_;
  Tree tree_;
};

}  // namespace winplat::reg
