/*
 * Serialises an object graph into one byte string in the .NET binary format. Starting from the
 * root, objects are numbered when first looked up; strings and most value types are written on the
 * spot, while other objects are queued and referred to by id. The queue is drained first in, first
 * out, so records follow the order of first reference. Libraries and class metadata are written
 * once and then named by id, and library ids come from the same counter as object ids, so the
 * order of calls decides the numbers in the output.
 */
#include "engine/serial/NrbfWriter.h"

#include <deque>
#include <limits>
#include <unordered_map>

#include "engine/serial/NrbfUtf8.h"

namespace engine {
namespace {

constexpr std::uint32_t noNode = std::numeric_limits<std::uint32_t>::max();

class Writer {
public:
    // Keeps a reference to the document, which must outlive the writer. The id table has one slot
    // per node and is indexed by node number.
    explicit Writer(const NrbfDocument& doc) : doc(doc), ids(doc.nodes.size(), 0) {}

    std::string Run() {
        out.reserve(1024);
        bool isNew = false;
        // The root is numbered before anything is written because the header carries its id. This
        // also makes a reference back to the root from inside the graph come out as a plain
        // reference.
        std::int32_t rootId = Id(doc.root, isNew);
        U8(0);
        I32(rootId);
        I32(-1);
        I32(1);
        I32(0);
        WriteObject(doc.root, rootId);
        // Writing a record may queue more nodes, so the loop runs until no referenced object is
        // left without its record. Ids were assigned when the nodes were queued.
        while (!queue.empty()) {
            std::uint32_t node = queue.front();
            queue.pop_front();
            WriteObject(node, ids[node]);
        }
        U8(11);
        return std::move(out);
    }

private:
    const NrbfDocument& doc;
    std::string out;
    std::vector<std::int32_t> ids;  // 0 = not numbered yet
    // Nodes that already have an id and a reference in the output but whose record is still to be
    // written.
    std::deque<std::uint32_t> queue;
    // The formatter numbers every lookup, even of an object it has seen, except a repeat of the
    // object looked up just before; the ids in its files have gaps for exactly that reason.
    std::int32_t nextId = 1;
    std::uint32_t previousNode = noNode;
    std::int32_t previousId = 0;
    std::unordered_map<std::string, std::int32_t> libraryIds;
    // Class metadata already written, with the id of the object that carried it. Compared in full:
    // a graph read from a hostile file may hold two different classes of one name.
    std::vector<std::pair<std::uint32_t, std::int32_t>> classIds;
    // Value types are written inside the record that holds them. A graph read from a file can chain
    // them through references far deeper than any real data; past this depth they become records of
    // their own, so the writer's recursion stays bounded.
    static constexpr int maxNesting = 32;
    int nesting = 0;

    // Returns the node's id and tells whether this is its first lookup. Looking up A, B, A and
    // then C gives 1, 2, 1 and 4, since the second look at A uses up 3. Nodes marked inlineValue
    // get the negated number, and the sign stays with them even if they end up in the queue.
    std::int32_t Id(std::uint32_t node, bool& isNew) {
        if (node == previousNode) {
            isNew = false;
            return previousId;
        }
        std::int32_t id = nextId++;
        isNew = ids[node] == 0;
        if (isNew) ids[node] = doc.nodes[node].inlineValue ? -id : id;
        previousNode = node;
        previousId = ids[node];
        return ids[node];
    }

    void U8(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
    // Writes the low bytes of the value, least significant first: 0x0102 in two bytes becomes 02
    // 01.
    void Fixed(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void I32(std::int32_t v) { Fixed(static_cast<std::uint32_t>(v), 4); }
    // The length prefix counts bytes, not characters, in groups of seven bits with the high bit
    // meaning that more follow. A length of 300 becomes AC 02. The loop tests at its end so that
    // an empty string still writes its single 0.
    void String(std::string_view s) {
        auto length = static_cast<std::uint32_t>(s.size());
        do {
            std::uint8_t b = length & 0x7F;
            length >>= 7;
            U8(length ? (b | 0x80) : b);
        } while (length);
        out.append(s);
    }

    void Primitive(const NrbfValue& v, NrbfPrimitive type) {
        switch (type) {
            case NrbfPrimitive::Boolean:
            case NrbfPrimitive::Byte:
            case NrbfPrimitive::SByte:
                Fixed(v.bits, 1);
                break;
            case NrbfPrimitive::Int16:
            case NrbfPrimitive::UInt16:
                Fixed(v.bits, 2);
                break;
            case NrbfPrimitive::Int32:
            case NrbfPrimitive::UInt32:
            case NrbfPrimitive::Single:
                Fixed(v.bits, 4);
                break;
            // A Char has no fixed width in the stream; it takes as many bytes as its UTF-8 form.
            case NrbfPrimitive::Char:
                NrbfAppendUtf8(out, static_cast<std::uint32_t>(v.bits));
                break;
            case NrbfPrimitive::Decimal:
                // For a Decimal, bits is an index into the document's decimal texts, and an index
                // out of range is written as "0".
                String(v.bits < doc.decimals.size() ? std::string_view(doc.decimals[v.bits]) : std::string_view("0"));
                break;
            default:
                Fixed(v.bits, 8);
                break;
        }
    }

    // Writes the library record at first use, so it must be called before the first byte of the
    // record that needs the id; otherwise the library record would land in the middle of it.
    std::int32_t LibraryId(const std::string& library) {
        auto found = libraryIds.find(library);
        if (found != libraryIds.end()) return found->second;
        std::int32_t id = nextId++;
        // A library takes a number too, so the next object lookup must not count as a repeat of
        // the one before it.
        previousNode = noNode;
        libraryIds.emplace(library, id);
        U8(12);
        I32(id);
        String(library);
        return id;
    }

    void TypeInfo(const NrbfMemberType& type) {
        switch (type.binaryType) {
            case NrbfBinaryType::Primitive:
            case NrbfBinaryType::PrimitiveArray:
                U8(static_cast<std::uint8_t>(type.primitive));
                break;
            case NrbfBinaryType::SystemClass:
                String(type.className);
                break;
            case NrbfBinaryType::Class:
                String(type.className);
                // Throws if the library has no id yet, which is why callers run LibraryId for
                // class types before they begin their record.
                I32(libraryIds.at(type.library));
                break;
            default:
                break;
        }
    }

    void WriteObject(std::uint32_t index, std::int32_t id) {
        const NrbfNode& node = doc.nodes[index];
        switch (node.kind) {
            case NrbfNode::Kind::Class:
                WriteClass(node, id);
                break;
            case NrbfNode::Kind::Array:
                WriteArray(node, id);
                break;
            case NrbfNode::Kind::String:
                U8(6);
                I32(id);
                String(node.text);
                break;
        }
    }

    void WriteClass(const NrbfNode& node, std::int32_t id) {
        const NrbfClassInfo& info = doc.classes[node.classInfo];
        std::int32_t metadataId = 0;
        // A linear search, with the index compared first because it is cheaper than comparing the
        // whole class description. Ids are never 0, so 0 can stand for no match, while a negative
        // id is a valid one.
        for (const auto& [index, objectId] : classIds)
            if (index == node.classInfo || doc.classes[index] == info) {
                metadataId = objectId;
                break;
            }
        if (metadataId != 0) {
            U8(1);
            I32(id);
            I32(metadataId);
        } else {
            std::int32_t libraryId = info.library.empty() ? 0 : LibraryId(info.library);
            for (const NrbfMemberType& type : info.memberTypes)
                if (type.binaryType == NrbfBinaryType::Class) LibraryId(type.library);
            const bool system = info.library.empty();
            U8(info.withTypes ? (system ? 4 : 5) : (system ? 2 : 3));
            I32(id);
            String(info.name);
            I32(static_cast<std::int32_t>(info.memberNames.size()));
            for (const std::string& name : info.memberNames) String(name);
            if (info.withTypes) {
                // The type bytes of all members come first, and the extra details follow in a
                // second run over the same list.
                for (const NrbfMemberType& type : info.memberTypes) U8(static_cast<std::uint8_t>(type.binaryType));
                for (const NrbfMemberType& type : info.memberTypes) TypeInfo(type);
            }
            if (!system) I32(libraryId);
            // Registered before the values are written, so a member of the same class nested in
            // this object can already refer to this metadata.
            classIds.emplace_back(node.classInfo, id);
        }
        for (std::size_t i = 0; i < node.values.size(); ++i) {
            // Members declared primitive are written as bare bytes, since the metadata gives their
            // type. The others need a record of their own, and nulls among them are not folded
            // here.
            const bool primitive = info.withTypes && i < info.memberTypes.size() &&
                                   info.memberTypes[i].binaryType == NrbfBinaryType::Primitive;
            if (primitive)
                Primitive(node.values[i], info.memberTypes[i].primitive);
            else
                Item(node.values[i]);
        }
    }

    // Picks the shortest form for a run of at least one null: one byte for a single null, two for
    // up to 255, five beyond that. 300 nulls therefore take five bytes.
    void Nulls(std::size_t run) {
        if (run == 1) {
            U8(10);
        } else if (run < 256) {
            U8(13);
            U8(static_cast<std::uint8_t>(run));
        } else {
            U8(14);
            I32(static_cast<std::int32_t>(run));
        }
    }

    void WriteArray(const NrbfNode& node, std::int32_t id) {
        const NrbfArrayShape& shape = doc.Shape(node);
        switch (node.arrayForm) {
            case NrbfNode::ArrayForm::SinglePrimitive:
                U8(15);
                I32(id);
                I32(static_cast<std::int32_t>(node.values.size()));
                U8(static_cast<std::uint8_t>(shape.elementType.primitive));
                break;
            case NrbfNode::ArrayForm::SingleObject:
            case NrbfNode::ArrayForm::SingleString:
                U8(node.arrayForm == NrbfNode::ArrayForm::SingleObject ? 16 : 17);
                I32(id);
                I32(static_cast<std::int32_t>(node.values.size()));
                break;
            case NrbfNode::ArrayForm::Binary:
                if (shape.elementType.binaryType == NrbfBinaryType::Class) LibraryId(shape.elementType.library);
                U8(7);
                I32(id);
                U8(node.binaryArrayType);
                I32(static_cast<std::int32_t>(shape.lengths.size()));
                for (std::int32_t length : shape.lengths) I32(length);
                // Lower bounds are part of the record just for array types 3 and up; for the lower
                // types they are left out.
                if (node.binaryArrayType >= 3)
                    for (std::int32_t bound : shape.lowerBounds) I32(bound);
                U8(static_cast<std::uint8_t>(shape.elementType.binaryType));
                TypeInfo(shape.elementType);
                break;
        }
        // Primitive elements are packed without record markers, so this branch returns before null
        // folding, which has no meaning for them.
        if (shape.elementType.binaryType == NrbfBinaryType::Primitive) {
            for (const NrbfValue& v : node.values) Primitive(v, shape.elementType.primitive);
            return;
        }
        // Nulls are counted and written when a real element or the end of the array is reached:
        // null, null, A, null gives a run of 2, then A, then a single null.
        std::size_t run = 0;
        for (const NrbfValue& v : node.values) {
            if (v.isNull()) {
                ++run;
                continue;
            }
            if (run) Nulls(run);
            run = 0;
            Item(v);
        }
        if (run) Nulls(run);
    }

    // A value in a position that holds a record.
    void Item(const NrbfValue& v) {
        if (v.kind == NrbfValue::Kind::Null) {
            U8(10);
            return;
        }
        if (v.kind == NrbfValue::Kind::Primitive) {
            U8(8);
            U8(static_cast<std::uint8_t>(v.type));
            Primitive(v, v.type);
            return;
        }
        const NrbfNode& node = doc.nodes[v.node];
        bool isNew = false;
        std::int32_t id = Id(v.node, isNew);
        // Strings never enter the queue. Their text goes out at the first use and later uses refer
        // to its id.
        if (node.kind == NrbfNode::Kind::String) {
            if (isNew) {
                U8(6);
                I32(id);
                String(node.text);
            } else {
                U8(9);
                I32(id);
            }
            return;
        }
        // A cycle through value types ends here as well, because a node met again is no longer new
        // and falls through to a reference.
        if (node.inlineValue && isNew && nesting < maxNesting) {
            ++nesting;
            WriteObject(v.node, id);
            --nesting;
            return;
        }
        // Queued on the first lookup alone, or the object's record would be written twice.
        if (isNew) queue.push_back(v.node);
        U8(9);
        I32(id);
    }
};

}  // namespace

// A root index outside the node list, as in an empty document, gives an empty string.
std::string WriteNrbf(const NrbfDocument& document) {
    if (document.root >= document.nodes.size()) return {};
    Writer writer(document);
    return writer.Run();
}

}  // namespace engine
