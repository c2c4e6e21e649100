/*
 * Takes over the production and turns call recording off before handing out the host.
 */
#include "tools/orv-style/tool_host.h"

#include <utility>

std::unique_ptr<testhost::TestHost> NewToolHost(testhost::Fixture production) {
  auto host = std::make_unique<testhost::TestHost>(std::move(production));
  host->Log().SetRecording(false);
  return host;
}
