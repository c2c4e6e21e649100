// The test host as orv-style runs a production on it.
#pragma once

#include <memory>

#include "style/testing/test_host.h"

// A host that answers the production. A long production makes tens of millions of calls of the
// host, and the tool prints none of them: the host counts them and keeps no record of them, so
// the tool's memory grows with the production, not with the calls.
std::unique_ptr<testhost::TestHost> NewToolHost(testhost::Fixture production);
