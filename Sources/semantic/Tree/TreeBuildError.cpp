#include "semantic/Tree/TreeBuildError.hpp"

namespace semantic {

std::string TreeBuildError::message() const {
    switch (case_) {
    case Case::nodeBudgetExceeded: return "nodeBudgetExceeded(" + std::to_string(value_) + ")";
    case Case::stringBudgetExceeded: return "stringBudgetExceeded(" + std::to_string(value_) + ")";
    case Case::classBudgetExceeded: return "classBudgetExceeded(" + std::to_string(value_) + ")";
    case Case::tooManyClassesOnNode: return "tooManyClassesOnNode(" + std::to_string(value_) + ")";
    case Case::invalidParent:
        return "invalidParent(semantic.NodeId(rawValue: " + std::to_string(value_) + "))";
    case Case::emptyRole: return "emptyRole";
    }
    return "TreeBuildError";
}

}  // namespace semantic
