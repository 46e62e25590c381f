#include "LocalStore/Frames/SemanticFrameContext.hpp"

#include "LocalStore/Frames/FramesTestSupport.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "semantic/Support/SemanticContextRendering.hpp"

#include <gtest/gtest.h>

namespace LocalStore {
namespace {

using namespace Testing;

SemanticFrameContext context() {
    const Observation observation = fullObservation();
    return SemanticFrameContext{.frameID = observation.frameID,
                                .capturedAt = observation.capturedAt,
                                .app = *observation.app,
                                .windowTitle = observation.window,
                                .parserID = "chat.parser",
                                .status = ParseStatus::handled,
                                .items = observation.items};
}

TEST(SemanticFrameContext, RoundTripsItsJson) {
    const SemanticFrameContext full = context();
    EXPECT_EQ(keysOf(full.toJson()),
              (std::set<std::string>{"frameID", "capturedAt", "app", "windowTitle", "parserID", "status", "items"}));
    EXPECT_EQ(throughText(full), full);

    SemanticFrameContext bare = full;
    bare.parserID.reset();
    EXPECT_EQ(keysOf(bare.toJson()).count("parserID"), 0u);
    EXPECT_EQ(throughText(bare), bare);

    nlohmann::json withoutApp = full.toJson();
    withoutApp.erase("app");
    EXPECT_THROW(SemanticFrameContext::fromJson(withoutApp), Platform::DecodingError);
}

TEST(SemanticFrameContext, RendersItsItemsInOrder) {
    const SemanticFrameContext frame = context();
    const std::string rendered = frame.semanticContext();
    EXPECT_EQ(rendered, semantic::renderSemanticItemsContext(frame.app, 42, {frame.items[0].item, frame.items[1].item}));
    EXPECT_NE(rendered.find("Title a"), std::string::npos);
    EXPECT_LT(rendered.find("Title a"), rendered.find("Title b"));
}

}  // namespace
}  // namespace LocalStore
