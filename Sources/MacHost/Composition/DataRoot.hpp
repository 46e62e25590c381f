#pragma once

#include "MacHost/Shell/ResourceRun.hpp"
#include "Platform/Foundation/Paths.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace MacHost {

// Where the application keeps its history, and whether the run is kept apart from the user's
// production history.
struct DataRoot {
    // The identifier of the production application.
    static constexpr std::string_view productionIdentifier = "app.tolvi.mac";
    // The folders below the data home: the production history, and every isolated run's.
    static constexpr std::string_view productionFolder = "tolvi";
    static constexpr std::string_view isolatedFolder = "tolvi-validation";

    std::filesystem::path folder;
    bool isolated = false;

    struct Inputs {
        // The folder the application was given; none in an ordinary run.
        std::optional<std::filesystem::path> passed{};
        // The running program's identifier; none when its bundle has none.
        std::optional<std::string> identifier{};
        // An active resource run.
        std::optional<ResourceRun> resourceRun{};
    };

    // Isolated when a folder was passed, when TOLVI_DATA_DIRECTORY is set (to any value) or when
    // the identifier is not exactly the production one. The folder, first match: the resource
    // run's "data"; the passed folder as given; TOLVI_DATA_DIRECTORY's folder (always absolute);
    // the isolated or the production folder below the data home.
    // Fails with SystemError when no folder can be named (no home folder, or a relative folder
    // without a working directory).
    static DataRoot choose(const Inputs& inputs, const Platform::Paths& paths);

    friend bool operator==(const DataRoot&, const DataRoot&) = default;
};

}  // namespace MacHost
