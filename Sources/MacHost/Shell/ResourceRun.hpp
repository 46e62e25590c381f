#pragma once

#include "Platform/Foundation/BundleInfo.hpp"
#include "Platform/Foundation/Error.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace MacHost {

// A developer run of the production build for a resource baseline: data and logs go below a
// prepared, marked folder in the temporary folder, and the paths in use are attested in
// "resource-session.json" there for the measuring harness.
struct ResourceRun {
    // The configuration errors, in this order.
    enum class Invalid : std::int64_t { productionModeRequired = 0, temporaryDirectoryRequired = 1 };

    // A configuration that asks for a run but does not meet its conditions. Domain
    // "MacHost.ResourceRun.Invalid"; the message is the case name.
    class InvalidError : public Platform::CaseError<Invalid> {
    public:
        explicit InvalidError(Invalid invalid);
        std::string domain() const override { return "MacHost.ResourceRun.Invalid"; }
    };

    using Environment = std::map<std::string, std::string, std::less<>>;

    static constexpr std::string_view markerName = ".tolvi-resource-run";
    static constexpr std::string_view attestationName = "resource-session.json";

    // The run's root, links resolved and "." and ".." steps removed.
    std::filesystem::path root;

    // The run that `info` and `environment` ask for, if any: none unless "TolviResourceBaseline" is
    // the Boolean true. Then the identifier must be "app.tolvi.mac" and "TolviRetainRawForDiagnostics"
    // the Boolean false (else productionModeRequired), and TOLVI_RESOURCE_ROOT an absolute path that
    // resolves to a folder strictly below `temporaryDirectory` (also resolved), holding the marker
    // entry, owned by this user and writable by nobody else (else temporaryDirectoryRequired). Throws
    // InvalidError.
    static std::optional<ResourceRun> resolve(const Platform::BundleInfo& info, const Environment& environment,
                                              const std::filesystem::path& temporaryDirectory);

    // `resolve`, ending the process at once with status 1 when the configuration is invalid, after the
    // line "Invalid resource baseline configuration: <case>" on standard error.
    static std::optional<ResourceRun> resolveOrExit(const Platform::BundleInfo& info, const Environment& environment,
                                                    const std::filesystem::path& temporaryDirectory);

    // This process's run: resolved once, at first use, from the running program's bundle, its
    // TOLVI_RESOURCE_ROOT and the temporary folder; an invalid configuration ends the process there.
    static const std::optional<ResourceRun>& current();

    std::filesystem::path dataDirectory() const { return root / "data"; }
    std::filesystem::path logsDirectory() const { return root / "logs"; }

    // The attestation's bytes: compact JSON, keys sorted, a forward slash written as "\/".
    std::string attestation(const std::optional<std::filesystem::path>& widgetDirectory, std::int64_t pid) const;

    // Writes the attestation of this process to "resource-session.json" in the root, replacing an
    // earlier one through a new file renamed over it. Fails with SystemError.
    void attest(const std::optional<std::filesystem::path>& widgetDirectory) const;
    void attest(const std::optional<std::filesystem::path>& widgetDirectory, std::int64_t pid) const;

    friend bool operator==(const ResourceRun&, const ResourceRun&) = default;
};

std::string_view caseName(ResourceRun::Invalid invalid);

}  // namespace MacHost
