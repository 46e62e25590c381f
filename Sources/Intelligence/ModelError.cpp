#include "Intelligence/ModelError.hpp"

namespace Intelligence {

std::string ModelError::message() const {
    switch (kind_) {
        case Kind::unavailable: return "The model is unavailable: " + text_;
        case Kind::invalidResponse: return "The model's answer is invalid: " + text_;
        case Kind::timedOut: return "The model request timed out.";
    }
    return Error::message();
}

}  // namespace Intelligence
