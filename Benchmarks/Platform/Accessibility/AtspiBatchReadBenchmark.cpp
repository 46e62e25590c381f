// Reading the node reader's 23 attributes of 1,000 labels in the desktop harness's fixture window:
// the layer's batch read (its calls to one element sent together) against plain libatspi, one call
// after another, on the same elements. Both run on the layer's own thread, in one desktop session.
//
// Counters: elements per second, and for the layer the D-Bus calls it made per element.

#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Support/DesktopSession.hpp"

#include <atspi/atspi.h>
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Platform;
namespace Attr = AccessibilityAttribute;

constexpr int labelCount = 1000;

constexpr std::array<std::string_view, 23> walkAttributes{
    Attr::role,       Attr::subrole,       Attr::protectedContent, Attr::title,      Attr::description,
    Attr::value,      Attr::valueDescription, Attr::minValue,      Attr::maxValue,   Attr::position,
    Attr::size,       Attr::focused,       Attr::selected,         Attr::identifier, Attr::domIdentifier,
    Attr::domClassList, Attr::url,         Attr::help,             Attr::placeholderValue,
    Attr::roleDescription, Attr::enabled,  Attr::expanded,         Attr::children};

std::vector<AccessibilityElement> childrenOf(AtspiAccessibility& layer, const AccessibilityElement& element) {
    const auto children = layer.value(element, Attr::children);
    if (!children) return {};
    return std::get<std::vector<AccessibilityElement>>(*children);
}

// One desktop session for the whole run, with the layer and the labels found through it and through
// libatspi. Members are destroyed in reverse order: the library's objects, the layer, the session.
struct Desktop {
    std::unique_ptr<Testing::DesktopSession> session;
    std::unique_ptr<AtspiAccessibility> layer;
    std::vector<AccessibilityElement> labels;
    std::vector<AtspiAccessible*> plainLabels;

    Desktop() {
        session = std::make_unique<Testing::DesktopSession>(Testing::DesktopSession::Parameters{.labels = labelCount});
        session->exportToThisProcess();
        layer = std::make_unique<AtspiAccessibility>(AtspiAccessibility::Parameters{.defaultTimeout = 2.0});
        std::optional<AccessibilityElement> application;
        Testing::DesktopSession::waitUntil(
            [&] { return (application = layer->application(session->fixturePid())).has_value(); }, 20.0);
        if (!application) throw std::runtime_error("the fixture did not appear");

        // The grid of labels is the element with the most children.
        std::vector<AccessibilityElement> pending = childrenOf(*layer, *application);
        std::optional<AccessibilityElement> grid;
        std::size_t most = 0;
        while (!pending.empty()) {
            AccessibilityElement element = pending.back();
            pending.pop_back();
            std::vector<AccessibilityElement> children = childrenOf(*layer, element);
            if (children.size() > most) {
                most = children.size();
                grid = element;
                labels = children;
            }
            if (children.size() < 100) pending.insert(pending.end(), children.begin(), children.end());
        }
        if (labels.size() < labelCount) throw std::runtime_error("the fixture shows too few labels");

        layer->perform([&] {
            AtspiAccessible* desktop = atspi_get_desktop(0);
            AtspiAccessible* found = nullptr;
            std::vector<AtspiAccessible*> queue;
            for (int i = 0; i < atspi_accessible_get_child_count(desktop, nullptr); ++i)
                if (AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr)) {
                    if (app->parent.app && grid->owner() == app->parent.app->bus_name) queue.push_back(app);
                    else g_object_unref(app);
                }
            while (!queue.empty() && !found) {
                AtspiAccessible* node = queue.back();
                queue.pop_back();
                if (grid->path() == node->parent.path) {
                    found = node;
                    continue;
                }
                const int count = atspi_accessible_get_child_count(node, nullptr);
                for (int i = 0; i < count && count < 100; ++i)
                    if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr))
                        queue.push_back(child);
                g_object_unref(node);
            }
            for (AtspiAccessible* left : queue) g_object_unref(left);
            g_object_unref(desktop);
            if (!found) return;
            const int count = atspi_accessible_get_child_count(found, nullptr);
            for (int i = 0; i < count; ++i)
                if (AtspiAccessible* child = atspi_accessible_get_child_at_index(found, i, nullptr))
                    plainLabels.push_back(child);
            g_object_unref(found);
        });
        if (plainLabels.size() != labels.size()) throw std::runtime_error("libatspi sees other labels");
    }

    ~Desktop() {
        if (layer)
            layer->perform([&] {
                for (AtspiAccessible* label : plainLabels) g_object_unref(label);
            });
    }

    static Desktop& shared() {
        static Desktop desktop;
        return desktop;
    }
};

void LayerBatchRead(benchmark::State& state) {
    Desktop& desktop = Desktop::shared();
    std::int64_t elements = 0;
    std::int64_t failures = 0;
    const std::uint64_t sentBefore = desktop.layer->messagesSent();
    for (auto _ : state) {
        for (const AccessibilityElement& label : desktop.labels) {
            auto readings = desktop.layer->values(label, walkAttributes);
            if (!readings) ++failures;
            benchmark::DoNotOptimize(readings);
        }
        elements += static_cast<std::int64_t>(desktop.labels.size());
    }
    if (failures) state.SkipWithError("some reads failed");
    state.SetItemsProcessed(elements);
    state.counters["elements/s"] = benchmark::Counter(static_cast<double>(elements), benchmark::Counter::kIsRate);
    state.counters["calls/element"] =
        static_cast<double>(desktop.layer->messagesSent() - sentBefore) / static_cast<double>(elements);
}
BENCHMARK(LayerBatchRead)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The same attributes through libatspi's own calls, one after another, with its cache cleared for
// every element so that each call goes to the application.
void PlainLibatspiLoop(benchmark::State& state) {
    Desktop& desktop = Desktop::shared();
    std::int64_t elements = 0;
    std::int64_t failures = 0;
    for (auto _ : state) {
        desktop.layer->perform([&] {
            for (AtspiAccessible* label : desktop.plainLabels) {
                atspi_accessible_clear_cache(label);
                GError* error = nullptr;
                const AtspiRole role = atspi_accessible_get_role(label, &error);
                if (error) {
                    ++failures;
                    g_clear_error(&error);
                    continue;
                }
                benchmark::DoNotOptimize(role);
                if (AtspiStateSet* states = atspi_accessible_get_state_set(label)) g_object_unref(states);
                g_free(atspi_accessible_get_name(label, nullptr));
                g_free(atspi_accessible_get_description(label, nullptr));
                if (GArray* interfaces = atspi_accessible_get_interfaces(label)) g_array_free(interfaces, TRUE);
                if (GHashTable* attributes = atspi_accessible_get_attributes(label, nullptr))
                    g_hash_table_unref(attributes);
                const int children = atspi_accessible_get_child_count(label, nullptr);
                for (int i = 0; i < children; ++i)
                    if (AtspiAccessible* child = atspi_accessible_get_child_at_index(label, i, nullptr))
                        g_object_unref(child);
                if (AtspiComponent* component = atspi_accessible_get_component_iface(label)) {
                    g_free(atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr));
                    g_object_unref(component);
                }
                if (AtspiText* text = atspi_accessible_get_text_iface(label)) {
                    g_free(atspi_text_get_text(text, 0, -1, nullptr));
                    g_object_unref(text);
                }
            }
        });
        elements += static_cast<std::int64_t>(desktop.plainLabels.size());
    }
    if (failures) state.SkipWithError("some reads failed");
    state.SetItemsProcessed(elements);
    state.counters["elements/s"] = benchmark::Counter(static_cast<double>(elements), benchmark::Counter::kIsRate);
}
BENCHMARK(PlainLibatspiLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
