// Linked into every test executable: no test asks the real update service. An empty server list turns
// the check off unless a test names its own servers (in the environment, or by a scoped override).
#include <cstdlib>

namespace
{
const int offlineUpdateCheck = setenv("ZORO_UPDATE_SERVERS", "", 0);
} // namespace
