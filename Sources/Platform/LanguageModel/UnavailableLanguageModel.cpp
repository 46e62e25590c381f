#include "Platform/LanguageModel/UnavailableLanguageModel.hpp"

#include "Platform/LanguageModel/LanguageModelErrors.hpp"

namespace Platform {

namespace {

class UnavailableSession final : public LanguageModelSession {
public:
    Awaitable<GeneratedContent> respond(std::string, GenerationSchema, bool, GenerationOptions) override {
        throw GenerationError(GenerationErrorCase::assetsUnavailable, "No language model is set up");
        co_return GeneratedContent{};
    }
};

}  // namespace

std::unique_ptr<LanguageModelSession> UnavailableLanguageModel::openSession(std::string) {
    return std::make_unique<UnavailableSession>();
}

}  // namespace Platform
