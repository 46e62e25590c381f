#pragma once

#include "Domain/Activity.hpp"
#include "MacHost/Images/IconImage.hpp"
#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Foundation/BundleInfo.hpp"
#include "Platform/Foundation/Paths.hpp"
#include "Platform/Foundation/Url.hpp"
#include "Platform/Http/HttpsClient.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace MacHost {

// The icons of the websites in the recorded activity, by public host: each host is tried at most
// once per run, from the disk cache first, else from the website itself over HTTPS, and the decoded
// images are published to the views. Lives on the main thread: `load`, `images` and `settled` are
// used there only; the downloads and decoding run on the work executor.
//
// The cache folder holds, per host, "<host>.icon" (the icon's bytes as downloaded, kept for good) or
// "<host>.none" (empty: the last attempt found no icon; it blocks new attempts for 7 days from its
// last write). The folder is made with mode 0700 and its files with mode 0600, as their names list
// the sites the user visited.
class SiteIcons : public std::enable_shared_from_this<SiteIcons> {
public:
    struct Parameters {
        // The cache folder; by default `defaultDirectory` of this process.
        std::optional<std::filesystem::path> directory{};
        std::shared_ptr<Platform::HttpsClient> client{};  // by default a CurlHttpsClient
        std::shared_ptr<Platform::Clock> clock{};         // by default the system's clocks
        Platform::Executor main;                          // the main thread: attempts end here
        Platform::Executor work{};  // where downloads are awaited and icons decoded; by default the background one
    };

    // An icon as downloaded, with its decoded image.
    struct Icon {
        std::string bytes;
        IconImage image;
    };

    static std::shared_ptr<SiteIcons> create(Parameters parameters);

    // The process's icons, made on first use, on the GUI thread (GuiThread), with every other
    // parameter at its default.
    static std::shared_ptr<SiteIcons> shared();

    // The cache home, then the bundle identifier ("Tolvi" without a usable one), then "SiteIcons";
    // for a run kept apart with TOLVI_DATA_DIRECTORY, "SiteIcons" in that folder. None when the
    // folder is unknown.
    static std::optional<std::filesystem::path> defaultDirectory(const Platform::Paths& paths,
                                                                 const Platform::BundleInfo& bundle);

    // Decoded icons by host. Entries are only added.
    const std::map<std::string, IconImage>& images() const { return images_; }
    // Hosts that `load` has accepted in this run.
    const std::set<std::string>& settled() const { return settled_; }

    // Calls `willChange` with the host before every change of `images`; returns a number for
    // `stopObserving`.
    std::uint64_t observe(std::function<void(const std::string& host)> willChange);
    void stopObserving(std::uint64_t observation);

    // Starts loading the icon of `host` (disk first, then the network) and returns at once. Does
    // nothing for a host that is not public, or that was loaded before in this run.
    void load(const std::string& host);

    // The public host of a task's web address: its browser address when it has one, else the link
    // its parser reported, through `hostOfAddress`. None without a task or an address.
    static std::optional<std::string> host(const Domain::Activity::Task* task);

    // The public, lower-cased host of a web address (an internationalised name in its "xn--" form),
    // or none: the scheme must be http or https.
    static std::optional<std::string> hostOfAddress(std::string_view address);

    // Whether `host` is a public host name: ASCII letters, digits, "-" and "." only, at most 253
    // bytes, labels of 1 to 63 bytes, the last label not a number; it holds a "." and a letter, and
    // ends with none of ".local", ".localhost", ".internal", ".lan", ".home.arpa", ".corp" and
    // ".intranet".
    static bool isPublic(std::string_view host);

    // Decodes icon bytes (PNG, ICO, GIF, JPEG, SVG or WebP) into an image of at most 256 pixels a
    // side; none for anything else, or an empty or undecodable image (`decodeIcon`).
    static std::optional<IconImage> image(std::string_view bytes);

    // The icon addresses `html` declares in its link tags before "</head>", best first, resolved
    // against `base`. Duplicates stay.
    static std::vector<std::string> candidates(std::string_view html, const Platform::Url& base);

    // Downloads the home page of `host` and then its candidates, at most 8 distinct ones, and then
    // "/favicon.ico", one after another, until one decodes. Only https addresses of public hosts are
    // requested.
    static Platform::Awaitable<std::optional<Icon>> fetch(std::string host, std::shared_ptr<Platform::HttpsClient> client);

    static constexpr std::size_t pageLimit = 524288;
    static constexpr std::size_t iconLimit = 1048576;
    static constexpr std::size_t candidatesTried = 8;
    static constexpr double negativeLifetime = 604800;  // seconds

private:
    explicit SiteIcons(Parameters parameters);

    void publish(const std::string& host, IconImage image);
    static Platform::Awaitable<void> attempt(std::weak_ptr<SiteIcons> owner, std::string host,
                                             std::optional<std::filesystem::path> directory,
                                             std::shared_ptr<Platform::HttpsClient> client,
                                             std::shared_ptr<Platform::Clock> clock, Platform::Executor main);

    std::map<std::string, IconImage> images_;
    std::set<std::string> settled_;
    std::optional<std::filesystem::path> directory_;
    std::shared_ptr<Platform::HttpsClient> client_;
    std::shared_ptr<Platform::Clock> clock_;
    Platform::Executor main_;
    Platform::Executor work_;
    std::map<std::uint64_t, std::function<void(const std::string&)>> observers_;
    std::uint64_t nextObservation_ = 1;
};

}  // namespace MacHost
