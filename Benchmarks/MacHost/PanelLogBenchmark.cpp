// PanelLog::record runs on the main thread with every popover event: one entry, written straight
// through to the file, must stay well under 100 µs.

#include "MacHost/Shell/PanelLog.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace {

void recordPopoverEntry(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvi-panel-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    const std::filesystem::path folder = pattern;
    {
        MacHost::PanelLog log(folder / "logs");
        const std::map<std::string, std::string> fields{{"active", "true"},
                                                        {"frame", "{{1482, 869}, {360, 480}}"},
                                                        {"key", "true"},
                                                        {"openedUptime", "5123.456789"},
                                                        {"reason", "status-item"},
                                                        {"shown", "true"}};
        for (auto _ : state) log.record("panel.dismiss", fields);
        if (log.failureCount() != 0) state.SkipWithError("entries were lost");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(recordPopoverEntry)->Unit(benchmark::kMicrosecond);

}  // namespace
