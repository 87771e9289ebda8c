/*
 * Tests the codec for NRBF, the binary format of .NET's BinaryFormatter. ReadNrbf turns bytes into
 * a document of nodes that refer to each other by index, or into an error with an offset, and
 * WriteNrbf turns such a document back into bytes. The tests use three sources: stored fixture
 * files, graphs built in memory, and byte sequences assembled by hand behind a common header.
 * Round trips compare bytes, so a detail lost in reading shows up when the graph is written again.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/serial/NrbfCollections.h"
#include "engine/serial/NrbfReader.h"
#include "engine/serial/NrbfWriter.h"

namespace engine {
namespace {

// Binary mode keeps line-end bytes as they are. A file that can't be opened yields an empty string
// rather than an error, which is why the first test checks for that.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(KESTRUNE_TEST_DATA) + "/nrbf/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* const fixtures[] = {"prefs-empty.sav", "prefs-typical.sav",    "prefs-many.sav",
                                "save-fresh.sav",  "save-two-weapons.sav", "legacy-basic.sav"};

TEST(NrbfCodec, FixturesReadAndWriteBackByteForByte) {
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        std::string bytes = Fixture(name);
        ASSERT_FALSE(bytes.empty());
        auto doc = ReadNrbf(bytes);
        ASSERT_TRUE(doc.ok()) << doc.error().ToString();
        // Equal bytes require the document to remember choices that don't alter the values, such
        // as which record form an array used.
        EXPECT_EQ(WriteNrbf(*doc), bytes);
    }
}

TEST(NrbfCodec, ReadsMembersByNameThroughReferences) {
    auto doc = ReadNrbf(Fixture("prefs-typical.sav"));
    ASSERT_TRUE(doc.ok());
    // The root is stored as a node index, so it is wrapped in an object value before ClassNode can
    // resolve it. A null result has to be ruled out before the node is used.
    const NrbfNode* root = doc->ClassNode(NrbfValue::Object(doc->root));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(doc->Info(*root)->name, "PlayerPrefsData");
    EXPECT_EQ(doc->Info(*root)->library, "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    auto strings = NrbfReadDictionary(*doc, *doc->Member(*root, "stringDict"));
    ASSERT_TRUE(strings.ok()) << strings.error().ToString();
    ASSERT_EQ(strings->pairs.size(), 5u);
    EXPECT_EQ(*doc->String(strings->pairs[3].second), "服务器维护 http://example.com  ok");
    // "shared" is one string instance, written once and referenced from the other maps.
    auto floats = NrbfReadDictionary(*doc, *doc->Member(*root, "floatDict"));
    ASSERT_TRUE(floats.ok());
    EXPECT_EQ(*doc->String(floats->pairs.back().first), "shared");
    // Equal text would also hold for two separate strings. Equal node indices show that both maps
    // refer to a single instance.
    EXPECT_EQ(floats->pairs.back().first.node, strings->pairs.back().first.node);
    EXPECT_EQ(floats->pairs.back().second.asSingle(), 7.5f);
}

TEST(NrbfCodec, ListReadsOnlyItsSizeAndJaggedArraysResolve) {
    auto save = ReadNrbf(Fixture("save-two-weapons.sav"));
    ASSERT_TRUE(save.ok());
    const NrbfNode* root = save->ClassNode(NrbfValue::Object(save->root));
    // A .NET list's backing array may be longer than the list, so the list's own size has to
    // decide how many elements count.
    auto perks = NrbfReadList(*save, *save->Member(*root, "perksUnlocked"));
    ASSERT_TRUE(perks.ok());
    ASSERT_EQ(perks->size(), 3u);
    EXPECT_EQ((*perks)[2].asInt32(), 2);

    auto legacy = ReadNrbf(Fixture("legacy-basic.sav"));
    ASSERT_TRUE(legacy.ok());
    const NrbfNode* data = legacy->ClassNode(NrbfValue::Object(legacy->root));
    const auto* rows = NrbfArrayElements(*legacy, *legacy->Member(*data, "gunLevels"));
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->size(), 3u);
    // An outer element is a reference to another array, so the same call resolves each row in
    // turn.
    const auto* first = NrbfArrayElements(*legacy, (*rows)[0]);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->size(), 2u);
    EXPECT_EQ((*first)[1].asInt32(), 2);
    EXPECT_EQ(legacy->Member(*data, "timePlayed")->asSingle(), 3600.5f);
}

// The primitive kind is given only for members of type Primitive; elsewhere it stays None.
NrbfMemberType Member(NrbfBinaryType type, NrbfPrimitive primitive = NrbfPrimitive::None) {
    NrbfMemberType m;
    m.binaryType = type;
    m.primitive = primitive;
    return m;
}

// Every record form the writer knows, including the ones our own files never use, survives
// write → read → write unchanged.
TEST(NrbfCodec, EveryRecordFormRoundTrips) {
    NrbfBuilder b;
    NrbfDocument& doc = b.document;
    std::vector<NrbfValue> objects;
    // Null runs are written in different forms by length: a lone null, a run with a one-byte
    // count, and a run with a four-byte count. 255 is the largest that fits one byte and 256 the
    // first that doesn't. The string after each run keeps it from merging with the next.
    for (int run : {1, 2, 255, 256, 300}) {
        objects.insert(objects.end(), run, NrbfValue::Null());
        objects.push_back(b.String("after " + std::to_string(run)));
    }
    objects.push_back(NrbfValue::Int64(INT64_MIN));  // a boxed primitive in an object array
    std::uint32_t objectArray = doc.AddArray({}, objects);
    // The form is set after the array is added, to make the writer use the dedicated record for
    // object arrays instead of the general one.
    doc.nodes[objectArray].arrayForm = NrbfNode::ArrayForm::SingleObject;
    std::uint32_t stringArray =
        doc.AddArray(Member(NrbfBinaryType::String), {b.String("a"), NrbfValue::Null(), b.String("a")});
    doc.nodes[stringArray].arrayForm = NrbfNode::ArrayForm::SingleString;

    NrbfValue charValue = NrbfValue::Primitive(NrbfPrimitive::Char, 0x4E2D);
    // Negative zero equals zero as a number, so only its bits can show whether the sign survived.
    NrbfValue doubleValue = NrbfValue::Primitive(NrbfPrimitive::Double, std::bit_cast<std::uint64_t>(-0.0));
    doc.decimals.push_back("79228162514264337593543950335");
    // Decimals are kept as text in a side list, and the value holds an index into it, here 0. The
    // number itself is the largest a .NET decimal can hold, 2^96 - 1.
    NrbfValue decimalValue = NrbfValue::Primitive(NrbfPrimitive::Decimal, 0);
    NrbfValue root =
        b.Class("Everything", "Some.Library, Version=1.2.3.4", {"c", "d", "m", "o", "s", "j", "x"},
                {Member(NrbfBinaryType::Primitive, NrbfPrimitive::Char),
                 Member(NrbfBinaryType::Primitive, NrbfPrimitive::Double),
                 Member(NrbfBinaryType::Primitive, NrbfPrimitive::Decimal), Member(NrbfBinaryType::ObjectArray),
                 Member(NrbfBinaryType::StringArray), Member(NrbfBinaryType::Object), Member(NrbfBinaryType::Object)},
                {charValue, doubleValue, decimalValue, NrbfValue::Object(objectArray), NrbfValue::Object(stringArray),
                 b.Int32JaggedArray({{1, 2}, {}, {-3}}), NrbfValue::Single(std::bit_cast<float>(0x7FC00001u))});
    b.SetRoot(root);

    std::string bytes = WriteNrbf(doc);
    auto back = ReadNrbf(bytes);
    ASSERT_TRUE(back.ok()) << back.error().ToString();
    EXPECT_EQ(WriteNrbf(*back), bytes);
    const NrbfNode* node = back->ClassNode(NrbfValue::Object(back->root));
    EXPECT_EQ(back->Member(*node, "c")->bits, 0x4E2Du);
    EXPECT_EQ(back->decimals.at(back->Member(*node, "m")->bits), "79228162514264337593543950335");
    const auto* elements = NrbfArrayElements(*back, *back->Member(*node, "o"));
    ASSERT_NE(elements, nullptr);
    ASSERT_EQ(elements->size(), objects.size());
    // Index 258 falls inside the run of 255 nulls. The runs of 1 and 2 with their strings fill
    // indices 0 to 4, so that run covers 5 to 259 and its string sits at 260.
    EXPECT_TRUE((*elements)[255 + 1 + 2].isNull());
    EXPECT_EQ(*back->String((*elements)[1]), "after 1");
    EXPECT_EQ(elements->back().asInt64(), INT64_MIN);
    // This is a NaN, which compares unequal even to itself, so the check is on the bits, including
    // the low bit of its payload.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*back->Member(*node, "x")->asSingle()), 0x7FC00001u);
}

// Any prefix of a valid file is refused with an error, never read as a shorter graph.
TEST(NrbfCodec, EveryTruncationIsAnError) {
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        std::string bytes = Fixture(name);
        // Every cut in the small files; the large one is cut at a stride to keep the test quick.
        const std::size_t stride = bytes.size() > 4000 ? 13 : 1;
        // Starts with the empty input and stops one byte short of the whole file, which is the
        // only length that may be read.
        for (std::size_t n = 0; n < bytes.size(); n += stride) {
            auto doc = ReadNrbf(std::string_view(bytes).substr(0, n));
            ASSERT_FALSE(doc.ok()) << "prefix of " << n << " bytes read";
            // The reported position must lie within the bytes supplied, even when the reader
            // wanted more than there were.
            ASSERT_LE(doc.error().offset, n);
        }
    }
}

// Takes ints so that values such as 0xFF can be listed without narrowing errors; each is cut down
// to one byte.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

const std::string header = Bytes({0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0});

struct Hostile {
    const char* what;
    // A std::string rather than a C string, because the bodies contain zero bytes that would end
    // one early.
    std::string body;  // after the header
};

TEST(NrbfCodec, HostileInputIsRefused) {
    // Each body is meant to fail for the reason in its label. Several claim huge sizes in a few
    // bytes, so a count can't be trusted before it is checked. In the rectangular case 65535 *
    // 65535 is 4294836225, which would wrap to a negative number in a signed 32-bit count.
    const Hostile cases[] = {
        {"unknown record kind", Bytes({0x30})},
        {"method call", Bytes({21, 0, 0, 0, 0})},
        {"end record only, no root", Bytes({11})},
        {"primitive array of 2^31-1 ints", Bytes({15, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 8, 11})},
        {"object array of 2^31-1 nulls",
         Bytes({16, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 14, 0xFF, 0xFF, 0xFF, 0x7F, 11})},
        {"null run longer than its array", Bytes({16, 1, 0, 0, 0, 2, 0, 0, 0, 13, 3, 11})},
        {"negative array length", Bytes({16, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 11})},
        {"rectangular array whose lengths multiply past 2^31",
         Bytes({7, 1, 0, 0, 0, 2, 2, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0, 8, 11})},
        {"string longer than the stream", Bytes({6, 1, 0, 0, 0, 0xFF, 0xFF, 0x03, 'a', 11})},
        {"string length of six varint bytes", Bytes({6, 1, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 11})},
        {"class with 2^31-1 members", Bytes({4, 1, 0, 0, 0, 1, 'C', 0xFF, 0xFF, 0xFF, 0x7F, 11})},
        {"reference to an object that is not there",
         Bytes({4, 1, 0, 0, 0, 1, 'C', 1, 0, 0, 0, 1, 'a', 2, 9, 7, 0, 0, 0, 11})},
        {"the same id twice", Bytes({6, 1, 0, 0, 0, 1, 'a', 6, 1, 0, 0, 0, 1, 'b', 11})},
        {"class metadata of an unknown object", Bytes({1, 1, 0, 0, 0, 5, 0, 0, 0, 11})},
        {"class of a library never declared", Bytes({5, 1, 0, 0, 0, 1, 'C', 0, 0, 0, 0, 2, 0, 0, 0, 11})},
        {"null run as a class member", Bytes({4, 1, 0, 0, 0, 1, 'C', 1, 0, 0, 0, 1, 'a', 2, 13, 2, 11})},
        {"unknown primitive type", Bytes({4, 1, 0, 0, 0, 1, 'C', 1, 0, 0, 0, 1, 'a', 0, 4, 0, 11})},
        {"end record inside a class", Bytes({4, 1, 0, 0, 0, 1, 'C', 1, 0, 0, 0, 1, 'a', 2, 11})},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = ReadNrbf(header + c.body);
        // An expectation rather than an assertion, so one accepted case doesn't hide the results
        // of those after it.
        EXPECT_FALSE(doc.ok());
    }
    // Same bytes as the header except for the tenth, which is 2 instead of 1, followed by an end
    // record.
    EXPECT_FALSE(ReadNrbf(Bytes({0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 0, 0, 11})).ok())
        << "a later format version is refused";
}

TEST(NrbfCodec, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    // A value type holding a value type, a hundred thousand levels deep.
    std::string body = Bytes({4, 1, 0, 0, 0, 1, 'V', 1, 0, 0, 0, 1, 'v', 2});
    // Each record reuses the first one's class and becomes the value of the previous one's member,
    // adding one level. Its id is stored low byte first: the last, 99999, is 0x01869F and goes out
    // as 9F 86 01.
    for (int i = 2; i < 100000; ++i) body += Bytes({1, i & 0xFF, (i >> 8) & 0xFF, (i >> 16) & 0xFF, 0, 1, 0, 0, 0});
    auto doc = ReadNrbf(header + body);
    ASSERT_FALSE(doc.ok());
    // The body also stops without closing its innermost value, so a refusal alone would prove
    // little. The message shows that the depth limit was what ended the read.
    EXPECT_NE(doc.error().message.find("deep"), std::string::npos);
}

// A graph read from a hostile file can hold shapes no serialiser makes; the writer must still
// produce a stream that reads back to the same graph.
TEST(NrbfCodec, WriterCopesWithGraphsNoSerialiserMakes) {
    // Two different classes of one name: the second must not borrow the first one's metadata.
    NrbfDocument twins;
    NrbfClassInfo a{"C", "", {"x"}, {Member(NrbfBinaryType::Primitive, NrbfPrimitive::Int32)}, true};
    NrbfClassInfo b{"C", "", {"y", "z"}, {Member(NrbfBinaryType::Object), Member(NrbfBinaryType::Object)}, true};
    // Added with nulls first, because the node it will refer to doesn't exist yet. Its first value
    // is filled in below, once that index is known.
    std::uint32_t second = twins.AddClass(b, {NrbfValue::Null(), NrbfValue::Null()});
    twins.root = twins.AddClass(a, {NrbfValue::Int32(5)});
    twins.nodes[second].values[0] = NrbfValue::Object(twins.root);
    twins.root = second;
    auto back = ReadNrbf(WriteNrbf(twins));
    ASSERT_TRUE(back.ok()) << back.error().ToString();
    // Refers into the document held by back, so it can't be used after back is assigned again for
    // the chain.
    const NrbfNode& root = back->nodes[back->root];
    EXPECT_EQ(back->Info(root)->memberNames.size(), 2u);
    EXPECT_EQ(back->ClassNode(root.values[0])->values[0].asInt32(), 5);

    // Value types chained through references far deeper than the reader allows inline.
    NrbfDocument chain;
    NrbfClassInfo link{"L", "", {"next"}, {Member(NrbfBinaryType::Object)}, true};
    NrbfValue next = NrbfValue::Null();
    // Built from the innermost link outwards: each new node refers to the one before it, and the
    // first holds null.
    for (int i = 0; i < 10000; ++i) next = NrbfValue::Object(chain.AddClass(link, {next}, true));
    chain.root = chain.AddClass(link, {next});
    std::string bytes = WriteNrbf(chain);
    back = ReadNrbf(bytes);
    ASSERT_TRUE(back.ok()) << back.error().ToString();
    // Both sides should hold 10001 nodes, the 10000 links and the root, so none was dropped or
    // duplicated.
    EXPECT_EQ(back->nodes.size(), chain.nodes.size());
}

TEST(NrbfCodec, MalformedUtf8BecomesReplacementCharacters) {
    std::string body = Bytes({6, 1, 0, 0, 0, 6, 'a', 0xC3, 0x28, 0xED, 0xA0, 0x80, 11});
    auto doc = ReadNrbf(header + body);
    ASSERT_TRUE(doc.ok()) << doc.error().ToString();
    // 0xC3 opens a two-byte sequence that 0x28 can't continue, so it alone is replaced and the
    // parenthesis stays. The last three bytes encode a surrogate, which UTF-8 forbids, and each
    // becomes a replacement of its own: four in all.
    EXPECT_EQ(doc->nodes[doc->root].text, "a\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace engine
