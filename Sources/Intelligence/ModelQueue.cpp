#include "Intelligence/ModelQueue.hpp"

namespace Intelligence {

ModelQueue& ModelQueue::shared() {
    static ModelQueue* const queue = new ModelQueue();  // never destroyed: requests may outlive main
    return *queue;
}

}  // namespace Intelligence
