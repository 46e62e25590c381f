#include "Platform/Desktop/DisplayConnection.hpp"

#include <cstdlib>

namespace Platform {

void prepareDisplayConnection() { ::setenv("QT_XCB_NO_MITSHM", "1", 0); }

}  // namespace Platform
