#include "Platform/Accessibility/AtspiWire.hpp"

#include <atspi/atspi.h>

namespace Platform::AtspiWire {

Message collect(Pending& pending, bool* unanswered) {
    if (!pending) return nullptr;
    dbus_pending_call_block(pending.get());
    Message reply(dbus_pending_call_steal_reply(pending.get()));
    pending.reset();
    if (reply && dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN) {
        // The bus library answers a call that timed out with an error of its own; a peer may tell of
        // its own wait running out.
        if (unanswered && (dbus_message_is_error(reply.get(), DBUS_ERROR_NO_REPLY) ||
                           dbus_message_is_error(reply.get(), DBUS_ERROR_TIMEOUT) ||
                           dbus_message_is_error(reply.get(), DBUS_ERROR_TIMED_OUT)))
            *unanswered = true;
        return nullptr;
    }
    return reply;
}

// The first argument of a successful reply, with variants unwrapped.
bool firstArgument(DBusMessage* reply, DBusMessageIter& iter) {
    if (!reply || dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN) return false;
    if (!dbus_message_iter_init(reply, &iter)) return false;
    while (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(&iter, &inner);
        iter = inner;
    }
    return true;
}

void unwrap(DBusMessageIter& iter) {
    while (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(&iter, &inner);
        iter = inner;
    }
}

std::optional<std::string> stringAt(DBusMessageIter iter) {
    unwrap(iter);
    const int type = dbus_message_iter_get_arg_type(&iter);
    if (type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH) return std::nullopt;
    const char* text = nullptr;
    dbus_message_iter_get_basic(&iter, &text);
    return std::string(text ? text : "");
}

std::optional<double> numberAt(DBusMessageIter iter) {
    unwrap(iter);
    DBusBasicValue value;
    switch (dbus_message_iter_get_arg_type(&iter)) {
    case DBUS_TYPE_DOUBLE: dbus_message_iter_get_basic(&iter, &value); return value.dbl;
    case DBUS_TYPE_INT32: dbus_message_iter_get_basic(&iter, &value); return value.i32;
    case DBUS_TYPE_UINT32: dbus_message_iter_get_basic(&iter, &value); return value.u32;
    case DBUS_TYPE_INT64: dbus_message_iter_get_basic(&iter, &value); return static_cast<double>(value.i64);
    case DBUS_TYPE_UINT64: dbus_message_iter_get_basic(&iter, &value); return static_cast<double>(value.u64);
    case DBUS_TYPE_INT16: dbus_message_iter_get_basic(&iter, &value); return value.i16;
    case DBUS_TYPE_UINT16: dbus_message_iter_get_basic(&iter, &value); return value.u16;
    case DBUS_TYPE_BYTE: dbus_message_iter_get_basic(&iter, &value); return value.byt;
    default: return std::nullopt;
    }
}

// An object reference "(so)".
std::optional<Reference> referenceAt(DBusMessageIter iter) {
    unwrap(iter);
    if (dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRUCT) return std::nullopt;
    DBusMessageIter fields;
    dbus_message_iter_recurse(&iter, &fields);
    auto owner = stringAt(fields);
    if (!owner || !dbus_message_iter_next(&fields)) return std::nullopt;
    auto path = stringAt(fields);
    if (!path) return std::nullopt;
    return Reference{std::move(*owner), std::move(*path)};
}

// An array "a(so)".
std::vector<Reference> referencesAt(DBusMessageIter iter) {
    std::vector<Reference> result;
    unwrap(iter);
    if (dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) return result;
    DBusMessageIter items;
    dbus_message_iter_recurse(&iter, &items);
    while (dbus_message_iter_get_arg_type(&items) != DBUS_TYPE_INVALID) {
        if (auto reference = referenceAt(items); reference && reference->path != nullPath)
            result.push_back(std::move(*reference));
        dbus_message_iter_next(&items);
    }
    return result;
}

namespace {

// Calls `visit(key, value)` for each entry of a dictionary "a{s?}" whose key is text; `value` is
// the entry's value iterator.
template <class Visit>
void forEachEntry(DBusMessageIter iter, Visit&& visit) {
    if (dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) return;
    DBusMessageIter entries;
    dbus_message_iter_recurse(&iter, &entries);
    while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        auto key = stringAt(entry);
        if (key && dbus_message_iter_next(&entry)) visit(std::move(*key), entry);
        dbus_message_iter_next(&entries);
    }
}

}  // namespace

// A property dictionary "a{sv}": each value's iterator, by name.
std::map<std::string, DBusMessageIter, std::less<>> propertiesAt(DBusMessageIter iter) {
    std::map<std::string, DBusMessageIter, std::less<>> result;
    forEachEntry(iter, [&](std::string key, const DBusMessageIter& value) { result.emplace(std::move(key), value); });
    return result;
}

// A dictionary "a{ss}" or "a{sv}" of texts (other values left out).
std::map<std::string, std::string, std::less<>> textsAt(DBusMessageIter iter) {
    std::map<std::string, std::string, std::less<>> result;
    unwrap(iter);
    forEachEntry(iter, [&](std::string key, const DBusMessageIter& value) {
        if (auto text = stringAt(value)) result.emplace(std::move(key), std::move(*text));
    });
    return result;
}

// Four integers, as one structure "(iiii)" or as four arguments.
std::optional<AccessibilityRect> rectangleIn(DBusMessage* reply) {
    DBusMessageIter iter;
    if (!firstArgument(reply, iter)) return std::nullopt;
    DBusMessageIter fields = iter;
    if (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRUCT) dbus_message_iter_recurse(&iter, &fields);
    double parts[4];
    for (int i = 0; i < 4; ++i) {
        auto number = numberAt(fields);
        if (!number) return std::nullopt;
        parts[i] = *number;
        if (i < 3 && !dbus_message_iter_next(&fields)) return std::nullopt;
    }
    return AccessibilityRect{parts[0], parts[1], parts[2], parts[3]};
}

std::uint64_t statesIn(DBusMessage* reply) {
    DBusMessageIter iter;
    if (!firstArgument(reply, iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) return 0;
    DBusMessageIter words;
    dbus_message_iter_recurse(&iter, &words);
    std::uint64_t states = 0;
    for (int shift = 0; shift < 64 && dbus_message_iter_get_arg_type(&words) == DBUS_TYPE_UINT32; shift += 32) {
        dbus_uint32_t word = 0;
        dbus_message_iter_get_basic(&words, &word);
        states |= static_cast<std::uint64_t>(word) << shift;
        dbus_message_iter_next(&words);
    }
    return states;
}

std::uint32_t interfacesIn(DBusMessage* reply) {
    DBusMessageIter iter;
    if (!firstArgument(reply, iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) return 0;
    DBusMessageIter names;
    dbus_message_iter_recurse(&iter, &names);
    std::uint32_t result = 0;
    while (auto name = stringAt(names)) {
        if (*name == componentInterface) result |= hasComponent;
        if (*name == textInterface) result |= hasText;
        if (*name == valueInterface) result |= hasValue;
        if (*name == documentInterface) result |= hasDocument;
        if (*name == hyperlinkInterface) result |= hasHyperlink;
        if (!dbus_message_iter_next(&names)) break;
    }
    return result;
}

std::optional<std::string> textIn(DBusMessage* reply) {
    DBusMessageIter iter;
    if (!firstArgument(reply, iter)) return std::nullopt;
    return stringAt(iter);
}

std::optional<double> numberIn(DBusMessage* reply) {
    DBusMessageIter iter;
    if (!firstArgument(reply, iter)) return std::nullopt;
    return numberAt(iter);
}

}  // namespace Platform::AtspiWire
