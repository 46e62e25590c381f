#include "Capture/Records/CaptureGap.hpp"

#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

namespace Capture {

void CaptureGap::writeJson(Platform::Json::Writer& writer) const {
    writer.startObjectInWrittenOrder();
    writer.set("cause", cause);
    writer.set("at", at);
    writer.endObject();
}

CaptureGap CaptureGap::readJson(Platform::Json::Reader& reader) {
    auto members = reader.object();
    auto at = members.required<Platform::Instant>("at");
    auto cause = members.required<ruvuzavoreduvoz::GapCause>("cause");
    return CaptureGap{.cause = cause, .at = at};
}

}  // namespace Capture
