#pragma once
// Fixture files of the discovery tests (saved answers of stock DLNA servers and hand-written ones).

#include <fstream>
#include <sstream>
#include <string>

namespace qm::test {

inline std::string discoveryFixture(const char *name)
{
    std::string path(QM_TEST_SOURCE_DIR);
    path.append("/remote/discovery/fixtures/");
    path.append(name);
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace qm::test
