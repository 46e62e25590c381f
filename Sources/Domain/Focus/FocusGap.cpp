#include "Domain/Focus/FocusGap.hpp"

#include <algorithm>

namespace Domain::FocusGap {

namespace {

bool isBrief(std::string_view label) {
    return std::find(brief.begin(), brief.end(), label) != brief.end();
}

}  // namespace

bool bridgeable(std::string_view label) {
    return isBrief(label) || label == "unconfirmedMaterial" || label == "noEvidence";
}

bool bridgeable(const std::vector<std::string>& labels) {
    return !labels.empty() &&
           std::all_of(labels.begin(), labels.end(), [](const std::string& label) { return isBrief(label); });
}

}  // namespace Domain::FocusGap
