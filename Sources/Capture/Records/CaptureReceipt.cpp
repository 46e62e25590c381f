#include "Capture/Records/CaptureReceipt.hpp"

#include "Capture/Records/UuidMember.hpp"

#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

namespace Capture {

void CaptureReceipt::writeJson(Platform::Json::Writer& writer) const {
    writer.startObjectInWrittenOrder();
    writer.set("batchID", batchID.text());
    writer.set("frameID", frameID);
    writer.endObject();
}

CaptureReceipt CaptureReceipt::readJson(Platform::Json::Reader& reader) {
    auto members = reader.object();
    auto batchID = detail::readUuid(members, "batchID");
    auto frameID = members.required<std::int64_t>("frameID");
    return CaptureReceipt{.batchID = batchID, .frameID = frameID};
}

}  // namespace Capture
