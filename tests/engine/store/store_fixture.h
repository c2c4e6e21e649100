// Helpers of the store's tests: captured messages, reading and writing description text in
// memory, a fixed clock, and a catalogue of the process for the readers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/catalogue/search_paths.h"
#include "engine/store/desc_reader.h"
#include "engine/store/desc_writer.h"
#include "engine/store/fx_tree.h"
#include "engine/store/store_messages.h"

// Collects the store's messages while it lives.
class MessageCapture {
 public:
  MessageCapture() { previous_ = StoreSetMessageSink({&MessageCapture::Take, this}); }
  ~MessageCapture() { StoreSetMessageSink(previous_); }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  const std::vector<std::string>& messages() const { return messages_; }
  std::string last() const { return messages_.empty() ? std::string() : messages_.back(); }
  void clear() { messages_.clear(); }

 private:
  static void Take(void* self, const char* text) { static_cast<MessageCapture*>(self)->messages_.push_back(text); }
  StoreMessageSink previous_;
  std::vector<std::string> messages_;
};

// A tree that frees itself.
struct TreeHolder {
  FxTree* tree = FxTreeCreate();
  TreeHolder() = default;
  ~TreeHolder() { FxTreeFree(tree); }
  TreeHolder(const TreeHolder&) = delete;
  TreeHolder& operator=(const TreeHolder&) = delete;
  FxNode* root() const { return tree->root; }
};

// Reads description text from memory under the file name "t.dat".
inline int ReadText(const std::string& text, FxTree* tree, EditorContext* context = nullptr) {
  std::FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  if (text.empty()) stream = std::fopen("/dev/null", "rb");
  if (!stream) return -1;
  const int result = DescReadStream(context, "t.dat", stream, tree);
  std::fclose(stream);
  return result;
}

// The writer's text for a node.
inline std::string WriteText(FxNode* node, EditorContext* context = nullptr, int with_packages = 0) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&buffer, &size);
  const int ok = DescWriteStream(stream, context, node, with_packages);
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return ok ? text : std::string("<write failed>");
}

// Saturday 07-Mar-2009 09:05:03, whatever the time is.
inline void FixedClock(SYSTEMTIME* now) {
  *now = SYSTEMTIME{};
  now->wYear = 2009;
  now->wMonth = 3;
  now->wDayOfWeek = 6;
  now->wDay = 7;
  now->wHour = 9;
  now->wMinute = 5;
  now->wSecond = 3;
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string SourceDir() {
  const char* dir = std::getenv("ORV_SOURCE_DIR");
  return dir ? dir : ".";
}

inline std::string FixtureDir() { return SourceDir() + "/tests/engine/store/fixtures"; }

// The process's catalogue, with no search directories, for tests whose files name pictures.
class CatalogueScope {
 public:
  CatalogueScope() {
    CatalogueSetSearchPath("");
    CatalogueInit();
  }
  ~CatalogueScope() { CatalogueFree(); }
  CatalogueScope(const CatalogueScope&) = delete;
  CatalogueScope& operator=(const CatalogueScope&) = delete;
};

// The label of slot 0 of the node at a path of child indexes below the root.
inline FxNode* ChildAt(FxNode* node, std::initializer_list<int> path) {
  for (int index : path) {
    node = FxNodeFirstChild(node);
    for (int i = 0; node && i < index; ++i) node = FxNodeNextSibling(node);
    if (!node) return nullptr;
  }
  return node;
}
