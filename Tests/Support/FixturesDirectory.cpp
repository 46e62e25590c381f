#include "Support/FixturesDirectory.hpp"

namespace Testing {

const char* fixturesDirectory() { return TOLVI_FIXTURES_DIR; }

}  // namespace Testing
