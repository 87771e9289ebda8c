/*
 * Parses a byte stream into an NrbfDocument in one forward pass followed by a pass that resolves
 * references. Run checks the header and reads top-level records up to the end record, while
 * ReadObjectRecord, ReadClass, ReadArray and ReadItem call one another to follow nested records. A
 * reference may name an object that comes later, so it is queued and given its node index once all
 * records are read. The first failure sets a flag after which reads yield zero and do not advance,
 * so helpers can return placeholders and callers test the flag before keeping results. A value
 * budget and a depth limit restrict what a stream can make the reader do.
 */
#include "engine/serial/NrbfReader.h"

#include <cstring>
#include <limits>
#include <unordered_map>

#include "engine/serial/NrbfUtf8.h"

namespace engine {
namespace {

// Unscoped, so the kind byte from the stream can be compared and switched on without a cast; bytes
// outside the list end up in the default branches.
enum Record : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
};

// Marks an object value whose reference is not yet resolved, and is also the index returned by
// functions that failed.
constexpr std::uint32_t unresolved = std::numeric_limits<std::uint32_t>::max();

// What one record read in a member or element position stands for.
struct Item {
    // Meaningful only when nullRun is 0. A null member leaves both fields at their defaults, which
    // already read as null.
    NrbfValue value;
    std::uint32_t nullRun = 0;  // > 0: a run of that many nulls (arrays only)
};

// Good for a single Run, since that moves the document out. The reader keeps a pointer into the
// caller's bytes, so they must outlive it.
class Reader {
public:
    Reader(std::string_view bytes, const NrbfReadLimits& limits)
        : data(reinterpret_cast<const std::uint8_t*>(bytes.data())), size(bytes.size()) {
        // The budget grows with the stream: limits of 1000 base values and 4 per byte would allow
        // 1400 values for 100 bytes. It is needed because a null run of a few bytes can claim up
        // to 2147483647 elements.
        valueBudget = limits.baseValues + limits.valuesPerByte * bytes.size();
        maxDepth = limits.maxDepth;
        // Every object record takes at least six bytes; reserving for a typical density avoids
        // moving the nodes over and over while reading.
        doc.nodes.reserve(bytes.size() / 24 + 8);
        idToNode.reserve(bytes.size() / 24 + 8);
    }

    NrbfResult<NrbfDocument> Run() {
        // A failed read yields 0, which equals the header's kind, so an empty stream passes this
        // test and is caught by the failed check after the version fields.
        if (U8() != SerializedStreamHeader) return Fail("not a serialised object stream (no header record)");
        std::int32_t rootId = I32();
        I32();  // header id: only meaningful for remoting messages
        std::int32_t major = I32();
        std::int32_t minor = I32();
        if (failed) return *error;
        if (major != 1 || minor != 0) return Fail("unsupported format version");

        while (!failed) {
            // Without this test U8 would report the general end-of-stream error instead of the
            // missing end record.
            if (pos >= size) return Fail("stream ends before the end record");
            std::uint8_t kind = U8();
            // Anything after the end record is ignored.
            if (kind == MessageEnd) break;
            if (kind == BinaryLibrary) {
                ReadLibrary();
                continue;
            }
            // Depth 0 marks a top-level record. The returned index is not needed, because Register
            // has already stored the node under its id.
            ReadObjectRecord(kind, 0);
        }
        if (failed) return *error;

        // Every queued position exists by now, since a class or array stores its values before its
        // reader returns without failure.
        for (const auto& [node, index] : pendingReferences) {
            NrbfValue& value = doc.nodes[node].values[index];
            auto found = idToNode.find(static_cast<std::int32_t>(value.bits));
            if (found == idToNode.end())
                return Fail("reference to object " + std::to_string(static_cast<std::int32_t>(value.bits)) +
                            " that the stream does not hold");
            value.node = found->second;
            // The bits held the object id until now. Clearing them makes the value equal to
            // NrbfValue::Object of the same node, as comparison includes the bits.
            value.bits = 0;
        }
        // Looked up last, so the root may stand anywhere in the stream and may be a class, an
        // array or a string.
        auto root = idToNode.find(rootId);
        if (root == idToNode.end()) return Fail("the root object is missing");
        doc.root = root->second;
        return std::move(doc);
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    // Never exceeds size, because it only advances after Need has confirmed the bytes; Remaining
    // relies on this to avoid wrapping around.
    std::size_t pos = 0;
    bool failed = false;
    std::optional<NrbfError> error;
    std::size_t valueBudget = 0;
    std::size_t maxDepth = 0;

    NrbfDocument doc;
    std::unordered_map<std::int32_t, std::uint32_t> idToNode;
    std::unordered_map<std::int32_t, std::string> libraries;
    // Indices rather than pointers, because nodes move when the vector grows and their values are
    // only put in place after the reference is queued.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pendingReferences;  // (node, value index)

    // Keeps only the first error, as later ones are consequences of it. The offset is where
    // reading stood at detection, so for a bad four-byte count it is the byte after the count.
    NrbfError Fail(std::string message) {
        if (!failed) {
            failed = true;
            error = NrbfError{pos, std::move(message)};
        }
        return *error;
    }

    std::size_t Remaining() const { return size - pos; }

    // Compares with the bytes left instead of adding n to the position, so a huge length cannot
    // overflow.
    bool Need(std::size_t n) {
        if (failed) return false;
        if (Remaining() < n) {
            Fail("unexpected end of stream");
            return false;
        }
        return true;
    }

    // Assembles up to eight bytes with the lowest first, whatever the byte order of the host: 2C
    // 01 gives 0x012C, which is 300. Returns 0 on failure without moving.
    std::uint64_t Fixed(std::size_t n) {
        if (!Need(n)) return 0;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(data[pos + i]) << (8 * i);
        pos += n;
        return v;
    }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Fixed(1)); }
    std::int32_t I32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Fixed(4))); }

    // A count that must be non-negative; also refused when plainly larger than the stream.
    std::int32_t Count(const char* what, std::size_t minBytesEach) {
        std::int32_t n = I32();
        if (failed) return 0;
        if (n < 0) {
            Fail(std::string("negative ") + what);
            return 0;
        }
        // Dividing avoids an overflowing product: with 10 bytes left and 4 per entry, at most 2
        // entries fit and a count of 3 is refused. A minimum of 0 skips the test, as needed for
        // lengths that null runs can cover in few bytes.
        if (minBytesEach > 0 && static_cast<std::size_t>(n) > Remaining() / minBytesEach) {
            Fail(std::string(what) + " larger than the stream");
            return 0;
        }
        return n;
    }

    // Charges the budget for values about to be stored. A charge that does not fit fails the read
    // and leaves the budget as it was.
    bool Spend(std::size_t values) {
        if (failed) return false;
        if (values > valueBudget) {
            Fail("too many elements for the size of the stream");
            return false;
        }
        valueBudget -= values;
        return true;
    }

    // The length prefix holds seven bits per byte, lowest first, and the top bit says that another
    // byte follows: AC 02 is 44 + 2 * 128 = 300.
    std::string String() {
        std::uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            std::uint8_t b = U8();
            if (failed) return {};
            // The fifth byte has room for only the top four bits of a 32-bit length, and no sixth
            // byte may follow. This check also ends the loop, as a set continuation bit is refused
            // here.
            if (shift == 28 && (b & 0xF0) != 0) {
                Fail("malformed string length");
                return {};
            }
            length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) break;
        }
        if (!Need(length)) return {};
        // The position advances by the length in the stream, not by that of the returned text,
        // which may differ.
        std::string text = NrbfSanitizeUtf8(std::string_view(reinterpret_cast<const char*>(data + pos), length));
        pos += length;
        return text;
    }

    // Reads a bare value with no record byte before it. Narrow types are not sign-extended, so an
    // Int16 of -1 is kept as 0xFFFF.
    NrbfValue Primitive(NrbfPrimitive type) {
        NrbfValue v = NrbfValue::Primitive(type, 0);
        switch (type) {
            case NrbfPrimitive::Boolean:
            case NrbfPrimitive::Byte:
            case NrbfPrimitive::SByte:
                v.bits = Fixed(1);
                // Any non-zero byte becomes 1, so that two true values compare equal.
                if (type == NrbfPrimitive::Boolean) v.bits = v.bits != 0;
                break;
            case NrbfPrimitive::Int16:
            case NrbfPrimitive::UInt16:
                v.bits = Fixed(2);
                break;
            case NrbfPrimitive::Int32:
            case NrbfPrimitive::UInt32:
            case NrbfPrimitive::Single:
                v.bits = Fixed(4);
                break;
            case NrbfPrimitive::Int64:
            case NrbfPrimitive::UInt64:
            case NrbfPrimitive::Double:
            case NrbfPrimitive::TimeSpan:
            case NrbfPrimitive::DateTime:
                v.bits = Fixed(8);
                break;
            case NrbfPrimitive::Char: {
                if (!Need(1)) break;
                // A character takes a variable number of bytes, known only from its first one. If
                // the rest is cut off, Need has already recorded the error and the second Fail
                // changes nothing.
                std::size_t length = NrbfUtf8SequenceLength(data[pos]);
                if (length == 0 || !Need(length)) {
                    Fail("malformed character");
                    break;
                }
                std::uint32_t codePoint = 0;
                if (!NrbfDecodeUtf8(std::string_view(reinterpret_cast<const char*>(data + pos), length), codePoint)) {
                    Fail("malformed character");
                    break;
                }
                pos += length;
                v.bits = codePoint;
                break;
            }
            case NrbfPrimitive::Decimal:
                // Takes the index before the text is appended, so it points at the new entry. The
                // number stays as text and is not parsed here.
                v.bits = doc.decimals.size();
                doc.decimals.push_back(String());
                break;
            default:
                Fail("unknown primitive type " + std::to_string(static_cast<int>(type)));
        }
        return v;
    }

    // A lower bound used to check array lengths before allocating. Char and Decimal vary in length
    // but take at least one byte, so they share the default with the one-byte types.
    static std::size_t PrimitiveMinSize(NrbfPrimitive type) {
        switch (type) {
            case NrbfPrimitive::Int16:
            case NrbfPrimitive::UInt16:
                return 2;
            case NrbfPrimitive::Int32:
            case NrbfPrimitive::UInt32:
            case NrbfPrimitive::Single:
                return 4;
            case NrbfPrimitive::Int64:
            case NrbfPrimitive::UInt64:
            case NrbfPrimitive::Double:
            case NrbfPrimitive::TimeSpan:
            case NrbfPrimitive::DateTime:
                return 8;
            default:
                return 1;
        }
    }

    NrbfPrimitive PrimitiveType() {
        std::uint8_t t = U8();
        if (failed) return NrbfPrimitive::None;
        // Null and String are in the enum but refused here, since Primitive has no way to read a
        // value of either type.
        bool known = (t >= 1 && t <= 16 && t != 4);
        if (!known) {
            Fail("unknown primitive type " + std::to_string(t));
            return NrbfPrimitive::None;
        }
        return static_cast<NrbfPrimitive>(t);
    }

    // A library has to be declared before its first use, as the lookup happens at once and not in
    // the final pass. Callers copy the name.
    const std::string* Library(std::int32_t id) {
        auto found = libraries.find(id);
        if (found == libraries.end()) {
            Fail("reference to library " + std::to_string(id) + " before its record");
            return nullptr;
        }
        return &found->second;
    }

    void ReadLibrary() {
        std::int32_t id = I32();
        std::string name = String();
        if (failed) return;
        if (!libraries.emplace(id, std::move(name)).second) Fail("library id used twice");
    }

    // Reads what follows a type byte, which depends on that byte: a primitive type, a class name,
    // or a class name and library id. The other kinds have nothing to read.
    void ReadAdditionalInfo(NrbfMemberType& type) {
        switch (type.binaryType) {
            case NrbfBinaryType::Primitive:
            case NrbfBinaryType::PrimitiveArray:
                type.primitive = PrimitiveType();
                break;
            case NrbfBinaryType::SystemClass:
                type.className = String();
                break;
            case NrbfBinaryType::Class: {
                type.className = String();
                std::int32_t libraryId = I32();
                if (const std::string* library = Library(libraryId)) type.library = *library;
                break;
            }
            default:
                break;
        }
    }

    // On an unknown byte the returned value lies outside the enum, so callers must check for
    // failure before keeping it.
    NrbfBinaryType BinaryType() {
        std::uint8_t t = U8();
        if (!failed && t > 7) Fail("unknown member type " + std::to_string(t));
        return static_cast<NrbfBinaryType>(t);
    }

    // Gives a node its index and makes its id known. A repeated id is refused, since references to
    // it would be ambiguous. Any earlier failure also ends here, so callers need not test before
    // calling.
    std::uint32_t Register(std::int32_t id, NrbfNode node) {
        if (failed) return unresolved;
        node.id = id;
        auto index = static_cast<std::uint32_t>(doc.nodes.size());
        if (!idToNode.emplace(id, index).second) {
            Fail("object id " + std::to_string(id) + " used twice");
            return unresolved;
        }
        doc.nodes.push_back(std::move(node));
        return index;
    }

    // Reads a class record whose kind byte was just read; returns its node.
    std::uint32_t ReadClass(std::uint8_t kind, std::size_t depth) {
        std::int32_t id = I32();
        std::uint32_t infoIndex = 0;
        // This form carries no names or types of its own; it names an earlier object and takes
        // over that object's class index, so both share one entry in the document's classes.
        if (kind == ClassWithId) {
            std::int32_t metadataId = I32();
            if (failed) return unresolved;
            // Metadata is that of an earlier class object; only objects already read can be named.
            auto found = idToNode.find(metadataId);
            if (found == idToNode.end() || doc.nodes[found->second].kind != NrbfNode::Kind::Class) {
                Fail("class record refers to metadata of unknown object " + std::to_string(metadataId));
                return unresolved;
            }
            infoIndex = doc.nodes[found->second].classInfo;
        } else {
            NrbfClassInfo info;
            info.name = String();
            // Every name takes at least its length byte, so the count cannot exceed the bytes
            // left.
            std::int32_t memberCount = Count("member count", 1);
            if (failed || !Spend(static_cast<std::size_t>(memberCount))) return unresolved;
            info.memberNames.reserve(memberCount);
            for (std::int32_t i = 0; i < memberCount && !failed; ++i) info.memberNames.push_back(String());
            info.withTypes = (kind == SystemClassWithMembersAndTypes || kind == ClassWithMembersAndTypes);
            if (info.withTypes) {
                info.memberTypes.resize(memberCount);
                // All type bytes come first, then all the additional details, so two loops are
                // needed. For an Int32 and a runtime class the stream holds 0, 3, then 8, then the
                // class name.
                for (auto& type : info.memberTypes) type.binaryType = BinaryType();
                for (auto& type : info.memberTypes) ReadAdditionalInfo(type);
            }
            // The library id follows the type information, so it cannot be read together with the
            // class name.
            if (kind == ClassWithMembers || kind == ClassWithMembersAndTypes) {
                if (const std::string* library = Library(I32())) info.library = *library;
            }
            if (failed) return unresolved;
            infoIndex = static_cast<std::uint32_t>(doc.classes.size());
            doc.classes.push_back(std::move(info));
        }
        if (failed) return unresolved;

        NrbfNode node;
        node.kind = NrbfNode::Kind::Class;
        node.classInfo = infoIndex;
        // A class record met inside another object's members or elements has a depth above 0,
        // which identifies it as an inline value.
        node.inlineValue = depth > 0;
        // Registered before the members are read, so that a nested record can already name this
        // object's metadata and queued references have an index to point to.
        std::uint32_t index = Register(id, std::move(node));
        if (failed) return unresolved;

        const std::size_t memberCount = doc.classes[infoIndex].memberNames.size();
        // Charged for each object, apart from the charge for the names, because a short record
        // that reuses metadata can still bring many members.
        if (!Spend(memberCount)) return unresolved;
        std::vector<NrbfValue> values;
        values.reserve(memberCount);
        for (std::size_t i = 0; i < memberCount && !failed; ++i) {
            // Fetched anew for each member, because reading a nested class can grow the vector and
            // leave an older reference dangling.
            const NrbfClassInfo& info = doc.classes[infoIndex];
            // Only members declared as primitive are stored bare. All others, and every member of
            // a class without type information, begin with a record byte.
            if (info.withTypes && info.memberTypes[i].binaryType == NrbfBinaryType::Primitive) {
                values.push_back(Primitive(info.memberTypes[i].primitive));
                continue;
            }
            Item item = ReadItem(depth + 1, false);
            values.push_back(item.value);
            if (values.back().kind == NrbfValue::Kind::Object && values.back().node == unresolved)
                pendingReferences.emplace_back(index, static_cast<std::uint32_t>(values.size() - 1));
        }
        if (failed) return unresolved;
        // Members were collected locally and the node is looked up again here, since nested
        // objects may have moved the nodes.
        doc.nodes[index].values = std::move(values);
        return index;
    }

    // Elements that are records (objects, strings, references, nulls and runs of nulls).
    void ReadRecordElements(std::uint32_t index, std::size_t total, std::size_t depth) {
        std::vector<NrbfValue> values;
        // An element that is not part of a null run takes at least one byte, so the bytes left are
        // a sensible cap; a long run lets the vector grow later, after it has been charged.
        values.reserve(std::min(total, Remaining()));
        while (values.size() < total && !failed) {
            Item item = ReadItem(depth + 1, true);
            if (failed) break;
            if (item.nullRun > 0) {
                // With 10 elements declared and 8 read, a run of 2 fits and a run of 3 is refused.
                // Comparing with the room left also avoids an overflowing sum.
                if (item.nullRun > total - values.size()) {
                    Fail("run of nulls past the end of the array");
                    break;
                }
                if (!Spend(item.nullRun)) break;
                values.insert(values.end(), item.nullRun, NrbfValue::Null());
                continue;
            }
            if (!Spend(1)) break;
            values.push_back(item.value);
            if (item.value.kind == NrbfValue::Kind::Object && item.value.node == unresolved)
                pendingReferences.emplace_back(index, static_cast<std::uint32_t>(values.size() - 1));
        }
        if (!failed) doc.nodes[index].values = std::move(values);
    }

    void ReadPrimitiveElements(std::uint32_t index, NrbfPrimitive type, std::size_t total) {
        // Elements are stored bare with a known minimum size, so an impossible length is refused
        // before any memory is reserved for it.
        if (total > Remaining() / PrimitiveMinSize(type)) {
            Fail("array larger than the stream");
            return;
        }
        if (!Spend(total)) return;
        std::vector<NrbfValue> values;
        values.reserve(total);
        for (std::size_t i = 0; i < total && !failed; ++i) values.push_back(Primitive(type));
        if (!failed) doc.nodes[index].values = std::move(values);
    }

    std::uint32_t ReadArray(std::uint8_t kind, std::size_t depth) {
        NrbfNode node;
        node.kind = NrbfNode::Kind::Array;
        NrbfArrayShape shape;
        std::int32_t id = I32();
        std::size_t total = 0;
        if (kind == BinaryArray) {
            node.arrayForm = NrbfNode::ArrayForm::Binary;
            node.binaryArrayType = U8();
            if (!failed && node.binaryArrayType > 5) Fail("unknown array kind");
            // Each dimension has a four-byte length, which bounds the rank by the bytes left
            // before the range check.
            std::int32_t rank = Count("array rank", 4);
            if (!failed && (rank < 1 || rank > 32)) Fail("array rank out of range");
            if (failed) return unresolved;
            total = 1;
            for (std::int32_t i = 0; i < rank && !failed; ++i) {
                std::int32_t length = Count("array length", 0);
                shape.lengths.push_back(length);
                // Lengths of 2, 3 and 4 give 24 elements. A zero in any dimension makes the total
                // zero and keeps it there.
                total = (length == 0 || total == 0) ? 0 : total * static_cast<std::size_t>(length);
                // Tested after each factor, and a failure ends the loop, so the next
                // multiplication starts from a total within the Int32 range.
                if (total > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) Fail("array too large");
            }
            // Only the three offset forms carry lower bounds, one for each dimension. They are
            // recorded but do not affect the number of elements.
            if (node.binaryArrayType >= 3)
                for (std::int32_t i = 0; i < rank && !failed; ++i) shape.lowerBounds.push_back(I32());
            shape.elementType.binaryType = BinaryType();
            ReadAdditionalInfo(shape.elementType);
        } else {
            // No comparison with the stream size here: null runs can make object and string arrays
            // far longer than their bytes, and primitive arrays are checked when their elements
            // are read.
            total = static_cast<std::size_t>(Count("array length", 0));
            shape.lengths.push_back(static_cast<std::int32_t>(total));
            if (kind == ArraySinglePrimitive) {
                node.arrayForm = NrbfNode::ArrayForm::SinglePrimitive;
                shape.elementType.binaryType = NrbfBinaryType::Primitive;
                shape.elementType.primitive = PrimitiveType();
            } else if (kind == ArraySingleObject) {
                node.arrayForm = NrbfNode::ArrayForm::SingleObject;
                shape.elementType.binaryType = NrbfBinaryType::Object;
            } else {
                node.arrayForm = NrbfNode::ArrayForm::SingleString;
                shape.elementType.binaryType = NrbfBinaryType::String;
            }
        }
        if (failed) return unresolved;
        // Copied out before the shape is moved into the document, as both are needed afterwards to
        // choose how the elements are read.
        NrbfBinaryType elementKind = shape.elementType.binaryType;
        NrbfPrimitive primitive = shape.elementType.primitive;
        node.shape = static_cast<std::uint32_t>(doc.arrayShapes.size());
        doc.arrayShapes.push_back(std::move(shape));
        std::uint32_t index = Register(id, std::move(node));
        if (failed) return unresolved;
        if (elementKind == NrbfBinaryType::Primitive)
            ReadPrimitiveElements(index, primitive, total);
        else
            ReadRecordElements(index, total, depth);
        return index;
    }

    std::uint32_t ReadObjectString() {
        std::int32_t id = I32();
        NrbfNode node;
        node.kind = NrbfNode::Kind::String;
        node.text = String();
        // Register refuses the node if the id or the text could not be read, so no separate check
        // is needed.
        return Register(id, std::move(node));
    }

    // A record that defines an object: class, array or string.
    std::uint32_t ReadObjectRecord(std::uint8_t kind, std::size_t depth) {
        // Every nested record passes through here, so this one test bounds the recursion. A limit
        // of 2 allows depths 0, 1 and 2.
        if (depth > maxDepth) {
            Fail("records nested too deeply");
            return unresolved;
        }
        switch (kind) {
            case ClassWithId:
            case SystemClassWithMembers:
            case ClassWithMembers:
            case SystemClassWithMembersAndTypes:
            case ClassWithMembersAndTypes:
                return ReadClass(kind, depth);
            case BinaryArray:
            case ArraySinglePrimitive:
            case ArraySingleObject:
            case ArraySingleString:
                return ReadArray(kind, depth);
            case BinaryObjectString:
                return ReadObjectString();
            default:
                Fail("unexpected record kind " + std::to_string(kind));
                return unresolved;
        }
    }

    // A record in a member or element position.
    Item ReadItem(std::size_t depth, bool inArray) {
        Item item;
        for (;;) {
            std::uint8_t kind = U8();
            if (failed) return item;
            switch (kind) {
                case BinaryLibrary:
                    ReadLibrary();
                    if (failed) return item;
                    // Continues the outer loop, not the switch: a library record may stand before
                    // the real item and does not fill the position itself.
                    continue;
                case ObjectNull:
                    // In an array a single null is treated as a run of one, so ReadRecordElements
                    // handles both in the same branch.
                    if (inArray) item.nullRun = 1;
                    return item;
                case ObjectNullMultiple256:
                case ObjectNullMultiple: {
                    if (!inArray) {
                        Fail("run of nulls outside an array");
                        return item;
                    }
                    std::uint32_t run =
                        kind == ObjectNullMultiple256 ? U8() : static_cast<std::uint32_t>(Count("null count", 0));
                    // A run of 0 has to be refused, because the array reader would take it for an
                    // ordinary item and store one null.
                    if (!failed && run == 0) Fail("empty run of nulls");
                    item.nullRun = run;
                    return item;
                }
                case MemberReference:
                    item.value.kind = NrbfValue::Kind::Object;
                    item.value.node = unresolved;
                    // Keeps the id in the bits for the final pass, with negative ids surviving the
                    // casts both ways. The caller has to queue the position, because only it knows
                    // the node and value index.
                    item.value.bits = static_cast<std::uint32_t>(I32());
                    return item;
                case MemberPrimitiveTyped: {
                    NrbfPrimitive type = PrimitiveType();
                    // The type is given by the record itself here, unlike declared primitive
                    // members, so a primitive can stand where an object is expected.
                    if (!failed) item.value = Primitive(type);
                    return item;
                }
                default: {
                    // An object defined in place yields a resolved value at once, so it is not
                    // queued. The depth was already raised by the caller.
                    std::uint32_t node = ReadObjectRecord(kind, depth);
                    if (!failed) item.value = NrbfValue::Object(node);
                    return item;
                }
            }
        }
    }
};

}  // namespace

// The document owns all its text, so the bytes need to stay valid only during this call. On
// failure only the error is returned, not the part read so far.
NrbfResult<NrbfDocument> ReadNrbf(std::string_view bytes, const NrbfReadLimits& limits) {
    Reader reader(bytes, limits);
    return reader.Run();
}

}  // namespace engine
