// Linked into every test program built on the shared code: no test asks the real update service. An empty
// server list turns the check off unless a test names its own servers (in the environment, or by a scoped
// override), and requests to the loopback servers of the tests never go through a proxy.
#include <cstdlib>

namespace
{
const int offlineUpdateCheck = setenv("ZORO_UPDATE_SERVERS", "", 0) +
                               setenv("no_proxy", "127.0.0.1,localhost", 1) +
                               setenv("NO_PROXY", "127.0.0.1,localhost", 1);
} // namespace
