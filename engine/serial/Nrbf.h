#pragma once

// An object graph in the .NET binary serialisation format (MS-NRBF), as read from a stream or as
// built for writing. It is plain data: nothing is instantiated from type names, so reading a file
// can never run code or build types the caller did not ask for.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/util/Result.h"

namespace engine {

enum class NrbfPrimitive : std::uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class NrbfBinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// How a member or an array element is declared.
struct NrbfMemberType {
    NrbfBinaryType binaryType = NrbfBinaryType::Object;
    NrbfPrimitive primitive = NrbfPrimitive::None;  // Primitive and PrimitiveArray
    std::string className;                          // SystemClass and Class
    std::string library;                            // Class: the library's name

    static NrbfMemberType Primitive(NrbfPrimitive type) { return {NrbfBinaryType::Primitive, type, {}, {}}; }
    static NrbfMemberType PrimitiveArray(NrbfPrimitive type) { return {NrbfBinaryType::PrimitiveArray, type, {}, {}}; }
    static NrbfMemberType SystemClass(std::string name) {
        return {NrbfBinaryType::SystemClass, NrbfPrimitive::None, std::move(name), {}};
    }

    bool operator==(const NrbfMemberType&) const = default;
};

struct NrbfClassInfo {
    std::string name;
    std::string library;  // empty for the runtime's own types
    std::vector<std::string> memberNames;
    std::vector<NrbfMemberType> memberTypes;  // empty when the record carried no type information
    bool withTypes = true;

    bool operator==(const NrbfClassInfo&) const = default;
};

// One member value or array element.
struct NrbfValue {
    enum class Kind : std::uint8_t { Null, Primitive, Object };
    Kind kind = Kind::Null;
    NrbfPrimitive type = NrbfPrimitive::None;
    // Object: index into NrbfDocument::nodes.
    std::uint32_t node = 0;
    // Primitives: the raw little-endian bits (floats by bit pattern, Char as its code point,
    // Decimal as an index into NrbfDocument::decimals).
    std::uint64_t bits = 0;

    static NrbfValue Null() { return {}; }
    static NrbfValue Primitive(NrbfPrimitive type, std::uint64_t bits) { return {Kind::Primitive, type, 0, bits}; }
    static NrbfValue Int32(std::int32_t v) { return Primitive(NrbfPrimitive::Int32, static_cast<std::uint32_t>(v)); }
    static NrbfValue Int64(std::int64_t v) { return Primitive(NrbfPrimitive::Int64, static_cast<std::uint64_t>(v)); }
    static NrbfValue Boolean(bool v) { return Primitive(NrbfPrimitive::Boolean, v ? 1 : 0); }
    static NrbfValue Single(float v);
    static NrbfValue Object(std::uint32_t node) { return {Kind::Object, NrbfPrimitive::None, node, 0}; }

    bool isNull() const { return kind == Kind::Null; }
    bool isObject() const { return kind == Kind::Object; }
    std::optional<std::int32_t> asInt32() const;
    std::optional<std::int64_t> asInt64() const;  // any integer type that fits
    std::optional<float> asSingle() const;
    std::optional<bool> asBoolean() const;

    bool operator==(const NrbfValue&) const = default;
};

struct NrbfNode {
    enum class Kind : std::uint8_t { Class, Array, String };
    // How an array was recorded; each form is what the runtime picks for one kind of array.
    enum class ArrayForm : std::uint8_t { SinglePrimitive, SingleObject, SingleString, Binary };

    Kind kind = Kind::Class;
    std::int32_t id = 0;  // the object id in the stream (value types get negative ids)
    // Value types are written inside their container rather than as a reference to a later record.
    bool inlineValue = false;

    // Array
    ArrayForm arrayForm = ArrayForm::SinglePrimitive;
    std::uint8_t binaryArrayType = 0;  // Single 0, Jagged 1, Rectangular 2, with Offset forms 3 to 5
    std::uint32_t shape = 0;           // index into NrbfDocument::arrayShapes

    // Class
    std::uint32_t classInfo = 0;  // index into NrbfDocument::classes

    // Class members in declaration order, or array elements in storage order.
    std::vector<NrbfValue> values;

    // String
    std::string text;
};

// Dimensions and element type of an array, kept apart from the nodes so that the many small
// objects of a file stay small.
struct NrbfArrayShape {
    std::vector<std::int32_t> lengths;
    std::vector<std::int32_t> lowerBounds;
    NrbfMemberType elementType;
};

class NrbfDocument {
public:
    std::vector<NrbfNode> nodes;
    std::vector<NrbfArrayShape> arrayShapes;
    std::vector<NrbfClassInfo> classes;
    std::vector<std::string> decimals;
    std::uint32_t root = 0;

    // Building, for the writer. Ids are assigned by the writer, not here.
    std::uint32_t AddClass(NrbfClassInfo info, std::vector<NrbfValue> members, bool inlineValue = false);
    std::uint32_t AddClassWithInfo(std::uint32_t classInfo, std::vector<NrbfValue> members, bool inlineValue = false);
    std::uint32_t AddString(std::string text);
    std::uint32_t AddPrimitiveArray(NrbfPrimitive type, std::vector<NrbfValue> elements);
    // A one-dimensional array of class or array elements (a BinaryArray record of rank 1).
    std::uint32_t AddArray(NrbfMemberType elementType, std::vector<NrbfValue> elements);
    std::uint32_t AddClassInfo(NrbfClassInfo info);

    // Reading helpers; all return nothing when the shape is not the one asked for.
    const NrbfNode* Node(const NrbfValue& value) const;
    const NrbfNode* ClassNode(const NrbfValue& value) const;
    const NrbfNode* ArrayNode(const NrbfValue& value) const;
    const NrbfClassInfo* Info(const NrbfNode& node) const;
    const NrbfArrayShape& Shape(const NrbfNode& arrayNode) const { return arrayShapes[arrayNode.shape]; }
    NrbfArrayShape& Shape(const NrbfNode& arrayNode) { return arrayShapes[arrayNode.shape]; }
    // The member's value by name, or nothing when the class has no such member.
    const NrbfValue* Member(const NrbfNode& node, std::string_view name) const;
    // The text of a string object; nothing for null or any other value (callers check isNull()).
    const std::string* String(const NrbfValue& value) const;
    // The class name without the generic arguments: "System.Collections.Generic.List`1".
    static std::string_view GenericName(std::string_view className);

private:
    std::uint32_t AddArrayNode(NrbfNode::ArrayForm form, NrbfMemberType elementType, std::vector<NrbfValue> elements);
};

// Error of a failed read: what went wrong and at which byte of the stream.
struct NrbfError {
    std::size_t offset = 0;
    std::string message;

    // The stream was well formed but its content is not what the mapping expects; no byte position.
    static NrbfError Shape(std::string message) { return NrbfError{0, std::move(message)}; }

    std::string ToString() const;
};

template <class T>
using NrbfResult = Result<T, NrbfError>;

}  // namespace engine
