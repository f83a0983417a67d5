/*
 * Checks that object graphs survive being written as a binary plist in the NSKeyedArchiver layout
 * and read back, and that bad input yields an error and no partial result. Node carries one field
 * for each kind of value, while Other supplies a class of the wrong type. Normal archives come
 * from KeyedArchiver; the broken ones are assembled from plist nodes, because the archiver would
 * not write them. Reading takes a set of allowed classes and optional limits on size, count and
 * depth.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <QTimeZone>

#include "platform/foundation/keyedarchive.h"

using jl::ArchiveClassSet;
using jl::ArchiveValue;
using jl::KeyedArchiver;
using jl::KeyedUnarchiver;

namespace {

class Node : public jl::Archivable {
public:
    // This name is written to the archive and is also what the allowed set is matched against, so
    // both directions depend on it.
    static constexpr const char* kClassName = "Node";
    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(jl::KeyedEncoder& c) const override {
        c.encodeString("name", name);
        c.encodeInt("count", count);
        c.encodeDouble("ratio", ratio);
        c.encodeBool("flag", flag);
        c.encodeDate("when", when);
        c.encodeData("blob", blob);
        c.encodeObject("child", child);
        c.encodeObjectArray("children", children);
        c.encodeValue("extra", extra);
    }
    // Each key and type must match encodeWithCoder. A field added on one side alone would be lost
    // in the round trip.
    static std::shared_ptr<Node> fromCoder(jl::KeyedDecoder& d) {
        auto n = std::make_shared<Node>();
        n->name = d.decodeString("name");
        n->count = d.decodeInt("count");
        n->ratio = d.decodeDouble("ratio");
        n->flag = d.decodeBool("flag");
        n->when = d.decodeDate("when");
        n->blob = d.decodeData("blob");
        n->child = d.decodeObjectOfClass<Node>("child");
        n->children = d.decodeObjectArray<Node>("children");
        n->extra = d.decodeValue("extra");
        return n;
    }
    QString name;
    qint64 count = 0;
    double ratio = 0;
    bool flag = false;
    QDateTime when;
    QByteArray blob;
    std::shared_ptr<Node> child;
    // Optional, so that a list that was never set can be told from an empty one.
    std::optional<QList<std::shared_ptr<Node>>> children;
    ArchiveValue extra;
};

class Other : public jl::Archivable {
public:
    static constexpr const char* kClassName = "Other";
    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(jl::KeyedEncoder&) const override {}
    static std::shared_ptr<Other> fromCoder(jl::KeyedDecoder&) { return std::make_shared<Other>(); }
};

ArchiveClassSet nodes() { return ArchiveClassSet().add<Node>(); }

// Builds an archive by hand: objects given as plist nodes, root UID 1.
QByteArray handMade(const std::vector<plist_t>& objects, uint64_t root = 1) {
    plist_t arr = plist_new_array();
    // Index 0 is reserved for "$null", so the first object passed in gets UID 1, the second UID 2,
    // and so on. The hand-made cases below count on this.
    plist_array_append_item(arr, plist_new_string("$null"));
    // The array takes over each node, as the dictionaries do with theirs. The single plist_free(a)
    // below therefore releases the whole tree, and callers must not free or reuse what they
    // passed.
    for (plist_t o : objects) plist_array_append_item(arr, o);
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(root));
    plist_t a = plist_new_dict();
    plist_dict_set_item(a, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(a, "$version", plist_new_uint(100000));
    plist_dict_set_item(a, "$top", top);
    plist_dict_set_item(a, "$objects", arr);
    char* bin = nullptr;
    uint32_t len = 0;
    plist_to_bin(a, &bin, &len);
    // Copies the bytes, so the buffer from libplist can be released right after.
    QByteArray out(bin, len);
    plist_to_bin_free(bin);
    plist_free(a);
    return out;
}

plist_t classEntry(const char* name) {
    plist_t c = plist_new_dict();
    plist_dict_set_item(c, "$classname", plist_new_string(name));
    plist_t chain = plist_new_array();
    plist_array_append_item(chain, plist_new_string(name));
    plist_dict_set_item(c, "$classes", chain);
    return c;
}

// Starts an object whose class entry sits at the given index. The callers pass 2 because they
// place the class right after the object.
plist_t objectOf(uint64_t classUid) {
    plist_t o = plist_new_dict();
    plist_dict_set_item(o, "$class", plist_new_uid(classUid));
    return o;
}

}  // namespace

TEST(KeyedArchive, RoundTripsEveryKindOfValue) {
    auto root = std::make_shared<Node>();
    root->name = QStringLiteral("r\u00e9sum\u00e9");
    root->count = -42;
    root->ratio = 2.75;
    root->flag = true;
    root->when = QDateTime(QDate(2011, 6, 15), QTime(10, 30, 15, 250), QTimeZone::utc());
    // The length is given because the first byte is zero; without it the text constructor would
    // stop there and store nothing.
    root->blob = QByteArray("\x00\x01\x02", 3);
    auto shared = std::make_shared<Node>();
    shared->name = QStringLiteral("");  // empty is not absent
    root->child = shared;
    // The same node is stored as child and as the first element, to see whether the archive keeps
    // one object with two references.
    root->children = QList<std::shared_ptr<Node>>{shared, std::make_shared<Node>()};
    ArchiveValue dict = ArchiveValue::dictionary();
    dict.insert("n", ArchiveValue::integer(7));
    dict.insert("list", ArchiveValue::array({ArchiveValue::string("a"), ArchiveValue::real(1.5), ArchiveValue()}));
    root->extra = dict;

    QByteArray bytes = KeyedArchiver::archivedData(*root);
    ASSERT_TRUE(bytes.startsWith("bplist00"));
    QString error;
    auto back = KeyedUnarchiver::unarchiveObject<Node>(bytes, nodes(), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->name, root->name);
    EXPECT_EQ(back->count, -42);
    EXPECT_EQ(back->ratio, 2.75);
    EXPECT_TRUE(back->flag);
    EXPECT_EQ(back->when.toMSecsSinceEpoch(), root->when.toMSecsSinceEpoch());
    EXPECT_EQ(back->blob, root->blob);
    ASSERT_TRUE(back->child);
    EXPECT_FALSE(back->child->name.isNull());
    EXPECT_TRUE(back->child->name.isEmpty());
    ASSERT_TRUE(back->children);
    ASSERT_EQ(back->children->size(), 2);
    // Compares pointers, not contents: two equal copies would fail here.
    EXPECT_EQ(back->children->at(0), back->child);  // one object, referenced twice
    EXPECT_TRUE(back->children->at(1)->name.isNull());
    EXPECT_EQ(back->extra, dict);
}

TEST(KeyedArchive, AbsentValuesStayAbsent) {
    Node empty;
    auto back = KeyedUnarchiver::unarchiveObject<Node>(KeyedArchiver::archivedData(empty), nodes());
    ASSERT_TRUE(back);
    // Null, not merely empty. The round trip above shows the opposite case, an empty text that
    // must not come back as null.
    EXPECT_TRUE(back->name.isNull());
    EXPECT_EQ(back->count, 0);
    EXPECT_FALSE(back->when.isValid());
    EXPECT_TRUE(back->blob.isNull());
    EXPECT_FALSE(back->child);
    EXPECT_FALSE(back->children.has_value());
    EXPECT_TRUE(back->extra.isNull());
}

TEST(KeyedArchive, WritesTheKeyedArchiveLayout) {
    Node n;
    n.name = "x";
    QByteArray bytes = KeyedArchiver::archivedData(n);
    plist_t p = nullptr;
    plist_from_bin(bytes.constData(), bytes.size(), &p);
    ASSERT_TRUE(p);
    char* s = nullptr;
    // libplist allocates the text it returns, so every read into s is followed by free before s is
    // used again.
    plist_get_string_val(plist_dict_get_item(p, "$archiver"), &s);
    EXPECT_STREQ(s, "NSKeyedArchiver");
    free(s);
    uint64_t v = 0;
    plist_get_uint_val(plist_dict_get_item(p, "$version"), &v);
    EXPECT_EQ(v, 100000u);
    plist_t objects = plist_dict_get_item(p, "$objects");
    plist_get_string_val(plist_array_get_item(objects, 0), &s);
    EXPECT_STREQ(s, "$null");
    free(s);
    uint64_t root = 0;
    // A UID is an index into "$objects": "$top" names the root object, and that object's "$class"
    // names the entry holding the class name.
    plist_get_uid_val(plist_dict_get_item(plist_dict_get_item(p, "$top"), "root"), &root);
    plist_t obj = plist_array_get_item(objects, uint32_t(root));
    uint64_t cls = 0;
    plist_get_uid_val(plist_dict_get_item(obj, "$class"), &cls);
    plist_get_string_val(plist_dict_get_item(plist_array_get_item(objects, uint32_t(cls)), "$classname"), &s);
    EXPECT_STREQ(s, "Node");
    free(s);
    plist_free(p);
}

TEST(KeyedArchive, RefusesBadInputWithAnError) {
    Node n;
    // Gives the valid archive a child and a list with a second node, which is enough to exceed the
    // limits of two objects and depth one below.
    n.child = std::make_shared<Node>();
    n.children = QList<std::shared_ptr<Node>>{std::make_shared<Node>()};
    const QByteArray good = KeyedArchiver::archivedData(n);

    // A cycle: object 1 (class 2) has "child" pointing back at itself.
    plist_t self = objectOf(2);
    plist_dict_set_item(self, "child", plist_new_uid(1));
    const QByteArray cycle = handMade({self, classEntry("Node")});

    // An array that claims more elements than allowed.
    plist_t big = objectOf(2);
    plist_t refs = plist_new_array();
    // Each reference points to "$null", so the array is long without needing real objects. Its 50
    // elements exceed the maxCount of 10 set below.
    for (int i = 0; i < 50; ++i) plist_array_append_item(refs, plist_new_uid(0));
    plist_dict_set_item(big, "NS.objects", refs);
    const QByteArray oversized = handMade({big, classEntry("NSArray")});

    // A UID past the end of "$objects".
    plist_t dangling = objectOf(2);
    // This archive has three entries, "$null", the object and its class, so the last valid UID is
    // 2.
    plist_dict_set_item(dangling, "child", plist_new_uid(99));
    const QByteArray danglingUid = handMade({dangling, classEntry("Node")});

    // A text where an object belongs.
    plist_t wrong = objectOf(2);
    // UID 3 is the plain text added after the class entry, where the decoder needs a Node.
    plist_dict_set_item(wrong, "child", plist_new_uid(3));
    const QByteArray wrongType = handMade({wrong, classEntry("Node"), plist_new_string("text")});

    jl::ArchiveLimits small;
    // Used only for the oversized array, so that the count is what gets it refused.
    small.maxCount = 10;

    struct Case {
        const char* what;
        QByteArray bytes;
        ArchiveClassSet allowed;
        jl::ArchiveLimits limits;
    };
    // Most rows spoil one thing each. Cutting 20 bytes damages the 32-byte trailer at the end of a
    // binary plist, and 12 bytes leave little more than the 8-byte header. The limit rows use the
    // intact archive, so the limit alone can cause the refusal.
    const std::vector<Case> cases = {
        {"empty", QByteArray(), nodes(), {}},
        {"not a plist", QByteArray("hello world, not a plist"), nodes(), {}},
        {"truncated", good.left(good.size() - 20), nodes(), {}},
        {"truncated header", good.left(12), nodes(), {}},
        {"class not allowed", good, ArchiveClassSet().add<Other>(), {}},
        {"cycle", cycle, nodes(), {}},
        {"oversized count", oversized, nodes(), small},
        {"too many objects", good, nodes(), [] { jl::ArchiveLimits l; l.maxObjects = 2; return l; }()},
        {"too large", good, nodes(), [] { jl::ArchiveLimits l; l.maxBytes = 16; return l; }()},
        {"too deep", good, nodes(), [] { jl::ArchiveLimits l; l.maxDepth = 1; return l; }()},
        {"dangling uid", danglingUid, nodes(), {}},
        {"wrong type", wrongType, nodes(), {}},
    };
    for (const Case& c : cases) {
        auto r = KeyedUnarchiver::unarchive(c.bytes, c.allowed, c.limits);
        EXPECT_FALSE(r.ok()) << c.what;
        // A refusal must not hand over a partly decoded graph.
        EXPECT_TRUE(r.root.isNull()) << c.what;
    }
    // The control case: with default limits and the right class the same bytes decode, so the
    // refusals above come from what each row changed.
    EXPECT_TRUE(KeyedUnarchiver::unarchive(good, nodes()).ok());
}

TEST(KeyedArchive, WrongRootClassIsAnError) {
    Other o;
    QString error;
    // Both classes are allowed, so decoding itself succeeds. The error has to come from the check
    // that the root really is a Node.
    auto n = KeyedUnarchiver::unarchiveObject<Node>(KeyedArchiver::archivedData(o),
                                                    ArchiveClassSet().add<Node>().add<Other>(), &error);
    EXPECT_FALSE(n);
    EXPECT_FALSE(error.isEmpty());
}

// Every prefix of a valid archive and every single flipped byte decodes to a
// result or an error, never a crash.
TEST(KeyedArchive, SurvivesDamagedBytes) {
    Node n;
    n.name = "abc";
    n.child = std::make_shared<Node>();
    n.children = QList<std::shared_ptr<Node>>{n.child};
    ArchiveValue d = ArchiveValue::dictionary();
    d.insert("k", ArchiveValue::date(QDateTime::currentDateTimeUtc()));
    n.extra = d;
    const QByteArray good = KeyedArchiver::archivedData(n);
    // Stops one byte short of the full length, as the complete archive is valid.
    for (int len = 0; len < good.size(); ++len) EXPECT_FALSE(KeyedUnarchiver::unarchive(good.left(len), nodes()).ok());
    // Starts after the 8 bytes of "bplist00", so the damage falls on the content and the reader
    // does not give up at the header.
    for (int i = 8; i < good.size(); ++i) {
        // The first three masks flip a single bit, low, middle or high, and the last flips all
        // eight.
        for (char x : {'\x01', '\x10', '\x80', '\xff'}) {
            QByteArray bad = good;
            bad[i] = char(bad[i] ^ x);
            auto r = KeyedUnarchiver::unarchive(bad, nodes());
            // Success is allowed, since a flipped bit inside a text may leave a valid archive.
            // What is ruled out is a failure that still carries a root.
            EXPECT_TRUE(r.ok() || r.root.isNull());
        }
    }
}
