#include "MacHost/Composition/DataRoot.hpp"

namespace MacHost {

DataRoot DataRoot::choose(const Inputs& inputs, const Platform::Paths& paths) {
    const std::optional<std::filesystem::path> named = paths.dataDirectoryOverride();
    DataRoot root;
    root.isolated = inputs.passed.has_value() || named.has_value() || inputs.identifier != productionIdentifier;
    if (inputs.resourceRun) {
        root.folder = inputs.resourceRun->dataDirectory();
    } else if (inputs.passed) {
        root.folder = *inputs.passed;
    } else if (named) {
        root.folder = *named;
    } else {
        root.folder = paths.dataHome() / (root.isolated ? isolatedFolder : productionFolder);
    }
    return root;
}

}  // namespace MacHost
