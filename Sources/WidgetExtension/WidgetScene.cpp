#include "WidgetExtension/WidgetScene.hpp"

namespace WidgetExtension {

namespace {

void collect(const std::vector<SceneItem>& items, std::string_view role, std::vector<const SceneItem*>& found) {
    for (const SceneItem& item : items) {
        if (item.role == role) found.push_back(&item);
        if (const Layer* layer = std::get_if<Layer>(&item.content)) collect(layer->items, role, found);
    }
}

}  // namespace

std::vector<const SceneItem*> WidgetScene::find(std::string_view role) const {
    std::vector<const SceneItem*> found;
    collect(items, role, found);
    return found;
}

std::vector<std::string> WidgetScene::texts(std::string_view role) const {
    std::vector<std::string> result;
    for (const SceneItem* item : find(role))
        if (const Text* text = std::get_if<Text>(&item->content)) result.push_back(text->text);
    return result;
}

}  // namespace WidgetExtension
