#include "ruvuzavoreduvoz/Snapshot/LineSpan.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;

namespace {

// Keys in ascending order, for both paths.
template <class Members>
void writeLineSpanMembers(const LineSpan& line, Members& members) {
    members.set("bounds", line.bounds);
    members.set("char_count", line.charCount);
    members.set("char_start", line.charStart);
}

template <class Members>
LineSpan readLineSpanMembers(Members& members) {
    LineSpan line;
    line.bounds = members.template required<NodeBounds>("bounds");
    line.charCount = members.template required<std::uint32_t>("char_count");
    line.charStart = members.template required<std::uint32_t>("char_start");
    return line;
}

}  // namespace

nlohmann::json LineSpan::toJson() const {
    Json::ObjectBuilder object;
    writeLineSpanMembers(*this, object);
    return object.take();
}

LineSpan LineSpan::fromJson(const nlohmann::json& object) {
    Json::ObjectReader members(object);
    return readLineSpanMembers(members);
}

void LineSpan::writeJson(Json::Writer& writer) const {
    writer.startObject();
    writeLineSpanMembers(*this, writer);
    writer.endObject();
}

LineSpan LineSpan::readJson(Json::Reader& reader) {
    auto members = reader.object();
    return readLineSpanMembers(members);
}

}  // namespace ruvuzavoreduvoz
