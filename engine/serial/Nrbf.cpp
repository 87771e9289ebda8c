/*
 * Builds and queries an object graph held in flat tables of nodes, class descriptions and array
 * shapes. The Add functions append and return an index, which values and nodes use as references,
 * so links survive when a table grows. The lookups go the other way, from a value to its node and
 * on to a class, member or string. They answer a wrong kind or an index out of range with null
 * instead of failing.
 */
#include "engine/serial/Nrbf.h"

#include <bit>

namespace engine {

// Stores the bit pattern, not a converted number: 1.0f is kept as 0x3F800000, and asSingle
// reverses it.
NrbfValue NrbfValue::Single(float v) { return Primitive(NrbfPrimitive::Single, std::bit_cast<std::uint32_t>(v)); }

// Strict: other integer types give no value, even if the number would fit. asInt64 is the widening
// reader.
std::optional<std::int32_t> NrbfValue::asInt32() const {
    if (kind != Kind::Primitive || type != NrbfPrimitive::Int32) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

// Accepts every integer type listed. Signed ones are first cut to their own width so that the sign
// extends properly: an Int16 with low bits 0xFFFE gives -2, not 65534.
std::optional<std::int64_t> NrbfValue::asInt64() const {
    if (kind != Kind::Primitive) return std::nullopt;
    switch (type) {
        case NrbfPrimitive::Int64:
            return static_cast<std::int64_t>(bits);
        case NrbfPrimitive::Int32:
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
        case NrbfPrimitive::Int16:
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
        case NrbfPrimitive::SByte:
            return static_cast<std::int8_t>(static_cast<std::uint8_t>(bits));
        case NrbfPrimitive::Byte:
        case NrbfPrimitive::UInt16:
        case NrbfPrimitive::UInt32:
            return static_cast<std::int64_t>(bits);
        case NrbfPrimitive::UInt64:
            // Values above the signed range give nothing rather than wrapping to a negative
            // number.
            if (bits > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
            return static_cast<std::int64_t>(bits);
        default:
            return std::nullopt;
    }
}

std::optional<float> NrbfValue::asSingle() const {
    if (kind != Kind::Primitive || type != NrbfPrimitive::Single) return std::nullopt;
    return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
}

std::optional<bool> NrbfValue::asBoolean() const {
    if (kind != Kind::Primitive || type != NrbfPrimitive::Boolean) return std::nullopt;
    return bits != 0;
}

// Equal descriptions share one entry, so classes of the same layout get the same index. The search
// is linear in the number of distinct classes.
std::uint32_t NrbfDocument::AddClassInfo(NrbfClassInfo info) {
    for (std::uint32_t i = 0; i < classes.size(); ++i)
        if (classes[i] == info) return i;
    classes.push_back(std::move(info));
    return static_cast<std::uint32_t>(classes.size() - 1);
}

std::uint32_t NrbfDocument::AddClass(NrbfClassInfo info, std::vector<NrbfValue> members, bool inlineValue) {
    return AddClassWithInfo(AddClassInfo(std::move(info)), std::move(members), inlineValue);
}

// Members must follow the order of the class's member names, as Member pairs them by position. The
// class index is not checked here; Info returns null for one out of range.
std::uint32_t NrbfDocument::AddClassWithInfo(std::uint32_t classInfo, std::vector<NrbfValue> members,
                                             bool inlineValue) {
    NrbfNode node;
    node.kind = NrbfNode::Kind::Class;
    node.classInfo = classInfo;
    node.inlineValue = inlineValue;
    node.values = std::move(members);
    nodes.push_back(std::move(node));
    return static_cast<std::uint32_t>(nodes.size() - 1);
}

// Equal texts are not merged; each call makes a node of its own.
std::uint32_t NrbfDocument::AddString(std::string text) {
    NrbfNode node;
    node.kind = NrbfNode::Kind::String;
    node.text = std::move(text);
    nodes.push_back(std::move(node));
    return static_cast<std::uint32_t>(nodes.size() - 1);
}

// Differs from AddArray in the form recorded on the node. The elements are not checked against the
// type.
std::uint32_t NrbfDocument::AddPrimitiveArray(NrbfPrimitive type, std::vector<NrbfValue> elements) {
    NrbfMemberType elementType;
    elementType.binaryType = NrbfBinaryType::Primitive;
    elementType.primitive = type;
    return AddArrayNode(NrbfNode::ArrayForm::SinglePrimitive, std::move(elementType), std::move(elements));
}

std::uint32_t NrbfDocument::AddArray(NrbfMemberType elementType, std::vector<NrbfValue> elements) {
    return AddArrayNode(NrbfNode::ArrayForm::Binary, std::move(elementType), std::move(elements));
}

std::uint32_t NrbfDocument::AddArrayNode(NrbfNode::ArrayForm form, NrbfMemberType elementType,
                                         std::vector<NrbfValue> elements) {
    NrbfNode node;
    node.kind = NrbfNode::Kind::Array;
    node.arrayForm = form;
    NrbfArrayShape shape;
    // One dimension, with its length taken from the element count.
    shape.lengths = {static_cast<std::int32_t>(elements.size())};
    shape.elementType = std::move(elementType);
    // Read before the push, so it is the index the new shape will get: with two shapes stored, it
    // is 2.
    node.shape = static_cast<std::uint32_t>(arrayShapes.size());
    arrayShapes.push_back(std::move(shape));
    node.values = std::move(elements);
    nodes.push_back(std::move(node));
    return static_cast<std::uint32_t>(nodes.size() - 1);
}

// The pointer leads into the node table, so a later Add call may invalidate it; keep the value and
// look it up again.
const NrbfNode* NrbfDocument::Node(const NrbfValue& value) const {
    if (value.kind != NrbfValue::Kind::Object || value.node >= nodes.size()) return nullptr;
    return &nodes[value.node];
}

const NrbfNode* NrbfDocument::ClassNode(const NrbfValue& value) const {
    const NrbfNode* node = Node(value);
    return (node && node->kind == NrbfNode::Kind::Class) ? node : nullptr;
}

const NrbfNode* NrbfDocument::ArrayNode(const NrbfValue& value) const {
    const NrbfNode* node = Node(value);
    return (node && node->kind == NrbfNode::Kind::Array) ? node : nullptr;
}

const NrbfClassInfo* NrbfDocument::Info(const NrbfNode& node) const {
    if (node.kind != NrbfNode::Kind::Class || node.classInfo >= classes.size()) return nullptr;
    return &classes[node.classInfo];
}

const NrbfValue* NrbfDocument::Member(const NrbfNode& node, std::string_view name) const {
    const NrbfClassInfo* info = Info(node);
    if (!info) return nullptr;
    // Stops at the shorter of the two lists. With names a, b, c and only two values, asking for c
    // gives null.
    for (std::size_t i = 0; i < info->memberNames.size() && i < node.values.size(); ++i)
        if (info->memberNames[i] == name) return &node.values[i];
    return nullptr;
}

const std::string* NrbfDocument::String(const NrbfValue& value) const {
    const NrbfNode* node = Node(value);
    return (node && node->kind == NrbfNode::Kind::String) ? &node->text : nullptr;
}

// Cuts at the first bracket, so "Box`1[[Item]]" gives "Box`1", and a name without one comes back
// whole. The result views the caller's text, which must outlive it.
std::string_view NrbfDocument::GenericName(std::string_view className) {
    return className.substr(0, className.find('['));
}

std::string NrbfError::ToString() const { return message + " (at byte " + std::to_string(offset) + ")"; }

}  // namespace engine
