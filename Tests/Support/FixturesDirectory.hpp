#pragma once

namespace Testing {

// The folder of the checked-in test fixtures (Tests/Fixtures in the source tree). Compiled into one
// small source of each test program and benchmark, so that the sources that read fixtures carry no
// absolute path of their checkout and compile to the same objects in any checkout of a commit.
const char* fixturesDirectory();

}  // namespace Testing
