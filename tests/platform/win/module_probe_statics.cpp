// The probe module's static object. When ORV_PROBE_ORDER_FD names a descriptor, the module's
// detach and the object's destructor each write a line there, so that a test sees which came
// first.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

void ProbeReport(const char* line) {
  const char* fd = std::getenv("ORV_PROBE_ORDER_FD");
  if (fd && write(std::atoi(fd), line, std::strlen(line)) < 0) std::abort();
}

namespace {

struct StaticObject {
  ~StaticObject() { ProbeReport("statics\n"); }
} g_static_object;

}  // namespace
