#pragma once

#include "Platform/Foundation/BundleInfo.hpp"
#include "Platform/Log/Signposter.hpp"

#include <string_view>

// The intervals and moments that matter for the responsiveness of the interface, marked on one
// signposter per process. It is on only when the running program's identifier is "app.tolvi.mac";
// under any other, or none, every mark costs one branch. Safe from any thread.
namespace MacHost::Performance {

inline constexpr std::string_view launchReady = "LaunchReady";              // event
inline constexpr std::string_view iconRefresh = "IconRefresh";              // interval
inline constexpr std::string_view panelOpen = "PanelOpen";                  // interval
inline constexpr std::string_view activityStoreOpen = "ActivityStoreOpen";  // interval
inline constexpr std::string_view todayActivityLoad = "TodayActivityLoad";  // interval
inline constexpr std::string_view activityEntryDraw = "ActivityEntryDraw";  // interval

// The signposter for a program with `bundle`.
Platform::Log::Signposter signposterFor(const Platform::BundleInfo& bundle);

// This process's signposter, chosen once, at first use, from the running program's bundle.
Platform::Log::Signposter& signposter();

inline Platform::Log::SignpostInterval begin(std::string_view name) { return signposter().begin(name); }
inline void end(std::string_view name, Platform::Log::SignpostInterval state) { signposter().end(name, state); }
inline void event(std::string_view name) { signposter().event(name); }

}  // namespace MacHost::Performance
