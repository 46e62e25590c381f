#include "MacHost/Shell/PerformanceSignposts.hpp"

namespace MacHost::Performance {

Platform::Log::Signposter signposterFor(const Platform::BundleInfo& bundle) {
    return Platform::Log::Signposter(bundle.identifier());
}

Platform::Log::Signposter& signposter() {
    static Platform::Log::Signposter* const shared = new Platform::Log::Signposter(Platform::BundleInfo::main().identifier());
    return *shared;
}

}  // namespace MacHost::Performance
