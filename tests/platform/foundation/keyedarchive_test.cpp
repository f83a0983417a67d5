#include <gtest/gtest.h>
#include <plist/plist.h>

#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "platform/foundation/keyedarchive.h"

using jl::ArchiveClassSet;
using jl::ArchiveValue;
using jl::KeyedArchiver;
using jl::KeyedUnarchiver;

namespace {

class Node : public jl::Archivable {
public:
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
    plist_array_append_item(arr, plist_new_string("$null"));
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

plist_t objectOf(uint64_t classUid) {
    plist_t o = plist_new_dict();
    plist_dict_set_item(o, "$class", plist_new_uid(classUid));
    return o;
}

// libplist's own reading of an archive, and the object at its root; the reading
// is freed with it.
struct PlistRoot {
    explicit PlistRoot(const QByteArray& bytes) {
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &plist);
        if (!plist) return;
        uint64_t uid = 0;
        plist_get_uid_val(plist_dict_get_item(plist_dict_get_item(plist, "$top"), "root"), &uid);
        root = plist_array_get_item(plist_dict_get_item(plist, "$objects"), uint32_t(uid));
    }
    ~PlistRoot() {
        if (plist) plist_free(plist);
    }
    PlistRoot(const PlistRoot&) = delete;
    PlistRoot& operator=(const PlistRoot&) = delete;
    // The number under `key` of the root, or nullopt where it holds none.
    std::optional<uint64_t> number(const std::string& key) const {
        plist_t item = plist_dict_get_item(root, key.c_str());
        if (!item || plist_get_node_type(item) != PLIST_UINT) return std::nullopt;
        uint64_t n = 0;
        plist_get_uint_val(item, &n);
        return n;
    }
    plist_t plist = nullptr;
    plist_t root = nullptr;
};

}  // namespace

TEST(KeyedArchive, RoundTripsEveryKindOfValue) {
    auto root = std::make_shared<Node>();
    root->name = QStringLiteral("r\u00e9sum\u00e9");
    root->count = -42;
    root->ratio = 2.75;
    root->flag = true;
    root->when = QDateTime(QDate(2011, 6, 15), QTime(10, 30, 15, 250), QTimeZone::utc());
    root->blob = QByteArray("\x00\x01\x02", 3);
    auto shared = std::make_shared<Node>();
    shared->name = QStringLiteral("");  // empty is not absent
    root->child = shared;
    root->children = QList<std::shared_ptr<Node>>{shared, std::make_shared<Node>()};
    ArchiveValue dict = ArchiveValue::dictionary();
    dict.insert("n", ArchiveValue::integer(7));
    dict.insert("list", ArchiveValue::array(
                            {ArchiveValue::string("a"), ArchiveValue::real(1.5), ArchiveValue()}));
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
    EXPECT_EQ(back->children->at(0), back->child);  // one object, referenced twice
    EXPECT_TRUE(back->children->at(1)->name.isNull());
    EXPECT_EQ(back->extra, dict);
}

// Values at every width and length boundary of the format, written and read
// back by the archive.
TEST(KeyedArchive, ReadsEveryWidthTheWriterUses) {
    const qint64 numbers[] = {0,
                              1,
                              127,
                              128,
                              255,
                              256,
                              65535,
                              65536,
                              4294967295LL,
                              4294967296LL,
                              -1,
                              -42,
                              std::numeric_limits<qint64>::min(),
                              std::numeric_limits<qint64>::max()};
    const double reals[] = {0.0, -0.5, 1.5, 3.14159, 1e-300, -1e300, 16777217.0};
    const int lengths[] = {0, 1, 14, 15, 16, 255, 256, 70000};
    for (qint64 n : numbers) {
        Node node;
        node.count = n;
        auto back =
            KeyedUnarchiver::unarchiveObject<Node>(KeyedArchiver::archivedData(node), nodes());
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(back->count, n);
    }
    for (double d : reals) {
        Node node;
        node.ratio = d;
        auto back =
            KeyedUnarchiver::unarchiveObject<Node>(KeyedArchiver::archivedData(node), nodes());
        ASSERT_TRUE(back) << d;
        EXPECT_EQ(back->ratio, d);
    }
    for (int length : lengths) {
        Node node;
        node.name = QString(length, QChar(u'a' + length % 26));
        node.blob = QByteArray(length, char(length));
        node.extra = ArchiveValue::string(QString(length, QChar(u'\u00e9')));  // written as UTF-16
        std::vector<ArchiveValue> items;
        for (int i = 0; i < std::min(length, 300); ++i) items.push_back(ArchiveValue::integer(i));
        node.children = QList<std::shared_ptr<Node>>();
        for (int i = 0; i < std::min(length, 20); ++i)
            node.children->push_back(std::make_shared<Node>());
        auto back =
            KeyedUnarchiver::unarchiveObject<Node>(KeyedArchiver::archivedData(node), nodes());
        ASSERT_TRUE(back) << length;
        EXPECT_EQ(back->name, node.name) << length;
        EXPECT_EQ(back->blob, node.blob) << length;
        EXPECT_EQ(back->extra, node.extra) << length;
        EXPECT_EQ(back->children->size(), node.children->size()) << length;
        auto array = KeyedUnarchiver::unarchive(
            KeyedArchiver::archivedData(ArchiveValue::array(items)), nodes());
        ASSERT_TRUE(array.ok()) << length;
        EXPECT_EQ(array.root.items(), items) << length;
    }
}

// The writer makes its bytes itself: libplist, an independent reader, must read
// every width and length it writes, keys set twice once with the last value, and
// references past 255 and 65,535 objects.
TEST(KeyedArchive, LibplistReadsWhatTheWriterWrites) {
    struct Case {
        qint64 count;
        double ratio;
        QString name;
        int children;
    };
    const Case cases[] = {
        {0, 0.0, QStringLiteral(""), 0},
        {255, -0.5, QString(14, QChar(u'a')), 1},
        {256, 1e-300, QString(15, QChar(u'b')), 14},
        {65536, 16777217.0, QString(16, QChar(u'\u00e9')), 15},
        {4294967296LL, -1e300, QString(70000, QChar(u'c')), 300},
        {-1, 3.5, QStringLiteral("r\u00e9sum\u00e9 \U0001F6EB"), 70000},
        {std::numeric_limits<qint64>::min(), 2.0, QStringLiteral("cut\0here"), 2},
    };
    for (const Case& c : cases) {
        Node node;
        node.count = c.count;
        node.ratio = c.ratio;
        node.name = c.name;
        node.children = QList<std::shared_ptr<Node>>();
        for (int i = 0; i < c.children; ++i) {
            auto child = std::make_shared<Node>();
            child->count = i;  // a distinct number each: many objects
            node.children->push_back(child);
        }
        const QByteArray bytes = KeyedArchiver::archivedData(node);
        plist_t p = nullptr;
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &p);
        ASSERT_TRUE(p) << c.count;
        plist_t objects = plist_dict_get_item(p, "$objects");
        auto at = [&](plist_t uidNode) {
            uint64_t uid = 0;
            plist_get_uid_val(uidNode, &uid);
            return plist_array_get_item(objects, uint32_t(uid));
        };
        plist_t root = at(plist_dict_get_item(plist_dict_get_item(p, "$top"), "root"));
        uint64_t count = 0;
        plist_get_uint_val(plist_dict_get_item(root, "count"), &count);
        EXPECT_EQ(qint64(count), c.count);
        double ratio = 0;
        plist_get_real_val(plist_dict_get_item(root, "ratio"), &ratio);
        EXPECT_EQ(ratio, c.ratio);
        char* text = nullptr;
        plist_get_string_val(at(plist_dict_get_item(root, "name")), &text);
        EXPECT_EQ(QString::fromUtf8(text), c.name.section(QChar(0), 0, 0)) << c.count;
        free(text);
        plist_t list = plist_dict_get_item(at(plist_dict_get_item(root, "children")), "NS.objects");
        ASSERT_EQ(plist_array_get_size(list), uint32_t(c.children));
        if (c.children > 0) {
            plist_t last = at(plist_array_get_item(list, uint32_t(c.children - 1)));
            plist_get_uint_val(plist_dict_get_item(last, "count"), &count);
            EXPECT_EQ(count, uint64_t(c.children - 1));
        }
        plist_free(p);
    }

    class Twice : public jl::Archivable {
    public:
        QString archiveClassName() const override { return QStringLiteral("Twice"); }
        void encodeWithCoder(jl::KeyedEncoder& c) const override {
            c.encodeInt("n", 1);
            c.encodeString("s", QStringLiteral("x"));
            c.encodeInt("n", 2);
        }
    };
    const PlistRoot archive(KeyedArchiver::archivedData(Twice()));
    ASSERT_TRUE(archive.plist);
    EXPECT_EQ(plist_dict_get_size(archive.root), 3u);  // $class, n, s
    EXPECT_EQ(archive.number("n"), 2u);
}

// The writer finds a key it has written by the name's address: a name changed in
// place between two writes (bytes or a QString's own text) is written as it is at
// each call, and each keeps its own value.
TEST(KeyedArchive, NameChangedInPlaceIsWrittenAsItIsThen) {
    class Renamed : public jl::Archivable {
    public:
        QString archiveClassName() const override { return QStringLiteral("Renamed"); }
        void encodeWithCoder(jl::KeyedEncoder& c) const override {
            char bytes[] = "alpha";
            c.encodeInt(bytes, 1);
            bytes[0] = 'b';
            c.encodeInt(bytes, 2);
            c.encodeInt(QLatin1String(bytes), 3);  // the same bytes again: the same key
            QString text = QString::fromLatin1("gamma");
            const QChar* at = text.constData();
            c.encodeInt(text, 4);
            text[0] = QLatin1Char('d');
            EXPECT_EQ(text.constData(), at);  // changed where it was
            c.encodeInt(text, 5);
        }
    };
    const PlistRoot archive(KeyedArchiver::archivedData(Renamed()));
    ASSERT_TRUE(archive.plist);
    EXPECT_EQ(plist_dict_get_size(archive.root), 5u);  // $class and four names
    const std::pair<const char*, uint64_t> expected[] = {
        {"alpha", 1}, {"blpha", 3}, {"gamma", 4}, {"damma", 5}};
    for (const auto& [name, value] : expected) EXPECT_EQ(archive.number(name), value) << name;
}

// The same for names whose length is written after their marker (15 characters
// and more, with a count of one byte and of two), as bytes changed where they are.
TEST(KeyedArchive, LongNameChangedInPlaceIsWrittenAsItIsThen) {
    class Renamed : public jl::Archivable {
    public:
        explicit Renamed(size_t length) : length_(length) {}
        QString archiveClassName() const override { return QStringLiteral("Renamed"); }
        void encodeWithCoder(jl::KeyedEncoder& c) const override {
            std::string bytes(length_, 'x');
            bytes[0] = 'a';
            c.encodeInt(bytes.c_str(), 1);
            bytes[0] = 'b';
            c.encodeInt(bytes.c_str(), 2);
            bytes[length_ - 1] = 'y';
            c.encodeInt(bytes.c_str(), 3);
            c.encodeInt(QLatin1String(bytes.c_str()), 4);  // the same bytes again: the same key
        }
        size_t length_;
    };
    for (const size_t length : {size_t(15), size_t(18), size_t(300)}) {
        SCOPED_TRACE(length);
        const PlistRoot archive(KeyedArchiver::archivedData(Renamed(length)));
        ASSERT_TRUE(archive.plist);
        EXPECT_EQ(plist_dict_get_size(archive.root), 4u);  // $class and three names
        std::string a(length, 'x'), b(length, 'x'), c(length, 'x');
        a[0] = 'a';
        b[0] = 'b';
        c[0] = 'b';
        c[length - 1] = 'y';
        const std::pair<std::string, uint64_t> expected[] = {{a, 1}, {b, 2}, {c, 4}};
        for (const auto& [name, value] : expected) EXPECT_EQ(archive.number(name), value) << name;
    }
}

namespace {

// Texts made for the call and let go right after it.
class Passing : public jl::Archivable {
public:
    QString archiveClassName() const override { return QStringLiteral("Passing"); }
    Passing() {
        for (int i = 0; i < kRounds; ++i) {
            same << QStringLiteral("same%1").arg(i);
            next << QStringLiteral("next%1").arg(i);
        }
    }
    void encodeWithCoder(jl::KeyedEncoder& c) const override {
        c.encodeString("held", held);
        for (int i = 0; i < kRounds; ++i) {
            // Equal to the held text, as a string of its own: then another text
            // of the same length, which the allocator is apt to place there.
            c.encodeString(same[i], QString::fromLatin1("held-text"));
            char text[16];
            std::snprintf(text, sizeof text, "next-%04d", i);
            c.encodeString(next[i], QString::fromLatin1(text, 9));
        }
    }
    static constexpr int kRounds = 64;
    QString held = QString::fromLatin1("held-text");
    QStringList same, next;
};
class Reading : public jl::Archivable {
public:
    static constexpr const char* kClassName = "Passing";
    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(jl::KeyedEncoder&) const override {}
    static std::shared_ptr<Reading> fromCoder(jl::KeyedDecoder& d) {
        auto r = std::make_shared<Reading>();
        r->held = d.decodeString("held");
        for (int i = 0; i < Passing::kRounds; ++i) {
            r->same << d.decodeString(QStringLiteral("same%1").arg(i));
            r->next << d.decodeString(QStringLiteral("next%1").arg(i));
        }
        return r;
    }
    QString held;
    QStringList same, next;
};

}  // namespace

// A text written while it lives and let go right after (a value made for the
// call) leaves its address free for the next one; each keeps the value it had
// when it was written, also when it equals an earlier text held by the record.
TEST(KeyedArchive, TextsLetGoAfterTheirWriteKeepTheirValues) {
    const QByteArray bytes = KeyedArchiver::archivedData(Passing());
    auto back = KeyedUnarchiver::unarchiveObject<Reading>(bytes, ArchiveClassSet().add<Reading>());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->held, "held-text");
    for (int i = 0; i < Passing::kRounds; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back->same.value(i).toStdString(), "held-text");
        char text[16];
        std::snprintf(text, sizeof text, "next-%04d", i);
        EXPECT_EQ(back->next.value(i).toStdString(), text);
    }
}

// A text ends at its first NUL and is written as ASCII when what comes before it
// is, whatever follows.
TEST(KeyedArchive, TextsEndAtTheirFirstNul) {
    const struct {
        QString name;
        QByteArray written;  // marker and bytes
    } cases[] = {
        {QStringLiteral("cut\0h\u00e9re"), QByteArray("\x53"
                                                      "cut")},
        {QStringLiteral("c\u00e9t\0here"), QByteArray("\x63\0c\0\xe9\0t", 7)},
        {QStringLiteral("plain text"), QByteArray("\x5a"
                                                  "plain text")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.toHex().toStdString());
        Node node;
        node.name = c.name;
        const QByteArray bytes = KeyedArchiver::archivedData(node);
        EXPECT_TRUE(bytes.contains(c.written));
        auto back = KeyedUnarchiver::unarchiveObject<Node>(bytes, nodes());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->name.toStdString(), c.name.section(QChar(0), 0, 0).toStdString());
    }
}

// Equal texts are written once however many strings hold them, and every record
// reads its own text back, across many distinct texts.
TEST(KeyedArchive, EqualTextsAreWrittenOnce) {
    constexpr int kDistinct = 1500;
    Node node;
    node.children = QList<std::shared_ptr<Node>>();
    for (int i = 0; i < 3 * kDistinct; ++i) {
        auto child = std::make_shared<Node>();
        child->name = QString::number(i % kDistinct);  // a string of its own each time
        node.children->push_back(child);
    }
    const QByteArray bytes = KeyedArchiver::archivedData(node);
    plist_t p = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &p);
    ASSERT_TRUE(p);
    plist_t objects = plist_dict_get_item(p, "$objects");
    std::vector<int> copies(kDistinct, 0);
    for (uint32_t i = 0; i < plist_array_get_size(objects); ++i) {
        plist_t o = plist_array_get_item(objects, i);
        if (plist_get_node_type(o) != PLIST_STRING) continue;
        char* text = nullptr;
        plist_get_string_val(o, &text);
        bool number = false;
        const int n = QString::fromUtf8(text).toInt(&number);
        free(text);
        if (number && n >= 0 && n < kDistinct) ++copies[size_t(n)];
    }
    plist_free(p);
    EXPECT_EQ(std::count(copies.begin(), copies.end(), 1), kDistinct);

    auto back = KeyedUnarchiver::unarchiveObject<Node>(bytes, nodes());
    ASSERT_TRUE(back && back->children);
    ASSERT_EQ(back->children->size(), 3 * kDistinct);
    int wrong = 0;
    for (int i = 0; i < 3 * kDistinct; ++i)
        if (back->children->at(i)->name != QString::number(i % kDistinct)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

TEST(KeyedArchive, AbsentValuesStayAbsent) {
    Node empty;
    auto back = KeyedUnarchiver::unarchiveObject<Node>(KeyedArchiver::archivedData(empty), nodes());
    ASSERT_TRUE(back);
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
    plist_get_uid_val(plist_dict_get_item(plist_dict_get_item(p, "$top"), "root"), &root);
    plist_t obj = plist_array_get_item(objects, uint32_t(root));
    uint64_t cls = 0;
    plist_get_uid_val(plist_dict_get_item(obj, "$class"), &cls);
    plist_get_string_val(
        plist_dict_get_item(plist_array_get_item(objects, uint32_t(cls)), "$classname"), &s);
    EXPECT_STREQ(s, "Node");
    free(s);
    plist_free(p);
}

// An object of class "Probe" (class UID 2) with the given keys, each holding an
// inline whole number, written in the order given.
QByteArray probeArchive(const std::vector<std::pair<const char*, uint64_t>>& keys) {
    plist_t o = objectOf(2);
    for (const auto& [key, value] : keys) plist_dict_set_item(o, key, plist_new_uint(value));
    return handMade({o, classEntry("Probe")});
}

// Replaces the one occurrence of `from` in the bytes by `to` (same length).
QByteArray patched(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
    const qsizetype at = bytes.indexOf(from);
    EXPECT_GE(at, 0);
    EXPECT_EQ(bytes.indexOf(from, at + 1), -1);
    if (at >= 0) bytes.replace(at, from.size(), to);
    return bytes;
}

// Decodes a Probe archive with a reader that records what it reads.
std::vector<qint64> readProbe(const QByteArray& bytes,
                              const std::function<std::vector<qint64>(jl::KeyedDecoder&)>& read) {
    std::vector<qint64> seen;
    ArchiveClassSet probe;
    probe.add("Probe", [&](jl::KeyedDecoder& d) -> jl::ArchivablePtr {
        seen = read(d);
        return std::make_shared<Other>();
    });
    auto r = KeyedUnarchiver::unarchive(bytes, probe);
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    return seen;
}

TEST(KeyedArchive, ReadsKeysInAnyOrderAnyNumberOfTimes) {
    const QByteArray bytes =
        probeArchive({{"a", 1}, {"b", 2}, {"c", 3}, {"k\u00e9y", 4}, {"d", 5}});
    auto seen = readProbe(bytes, [](jl::KeyedDecoder& d) {
        return std::vector<qint64>{
            d.decodeInt("c"),
            d.decodeInt(QStringLiteral("a")),
            d.containsKey("missing"),
            d.decodeInt("missing"),
            d.decodeInt(QLatin1String("a")),  // again, after it was found
            d.containsKey("c"),
            d.decodeInt(QStringLiteral("k\u00e9y")),  // not ASCII
            d.decodeInt(QLatin1String("k\xe9y")),
            d.decodeInt("k\u00e9y"),
            d.decodeInt("d"),
            d.decodeInt("b"),
            d.decodeInt(""),
            d.decodeInt(QString()),
            d.decodeInt("B"),
        };
    });
    EXPECT_EQ(seen, (std::vector<qint64>{3, 1, 0, 0, 1, 1, 4, 4, 4, 5, 2, 0, 0, 0}));
}

// Outside bytes may repeat a key in one object; the first one counts, whether it is
// read first or after the keys around it.
TEST(KeyedArchive, RepeatedKeyReadsTheFirst) {
    const QByteArray bytes =
        patched(probeArchive({{"x", 9}, {"keyA", 1}, {"y", 8}, {"keyB", 2}}), "keyB", "keyA");
    auto seen = readProbe(bytes, [](jl::KeyedDecoder& d) {
        return std::vector<qint64>{d.decodeInt("keyA"), d.decodeInt("y"), d.decodeInt("keyA")};
    });
    EXPECT_EQ(seen, (std::vector<qint64>{1, 8, 1}));
    seen = readProbe(bytes, [](jl::KeyedDecoder& d) {
        return std::vector<qint64>{d.decodeInt("x"), d.decodeInt("y"), d.decodeInt("keyA"),
                                   d.decodeInt("keyB")};
    });
    EXPECT_EQ(seen, (std::vector<qint64>{9, 8, 1, 0}));
}

// A key with a NUL inside (a non-ASCII key is stored as UTF-16, where outside bytes
// can put U+0000) is compared up to the NUL, and never takes the process down.
TEST(KeyedArchive, KeyWithNulInsideComparesUpToIt) {
    const QByteArray utf16 = QByteArray("\x00n\x00\x01\x00\xe9", 6);  // "n", U+0001, "é"
    const QByteArray bytes = patched(probeArchive({{"n\x01\xc3\xa9", 7}, {"m", 1}}), utf16,
                                     QByteArray("\x00n\x00\x00\x00\xe9", 6));
    auto seen = readProbe(bytes, [](jl::KeyedDecoder& d) {
        return std::vector<qint64>{d.decodeInt("m"), d.decodeInt("n"), d.decodeInt("n\u00e9"),
                                   d.decodeInt(QString::fromUtf8("n\0x", 3))};
    });
    EXPECT_EQ(seen, (std::vector<qint64>{1, 7, 0, 7}));
}

// A key in ASCII bytes with a NUL inside compares up to it, whether short or long
// (its length after the marker); a name answers only for a key equal to it, not
// for one it begins or one that begins it.
TEST(KeyedArchive, AsciiKeyWithNulInsideComparesUpToIt) {
    const QByteArray bytes = patched(patched(probeArchive({{"ab#d", 1},
                                                           {"abc", 2},
                                                           {"a_long_key_of_twenty#x", 3},
                                                           {"a_long_key_of_twenty", 4},
                                                           {"ab", 5}}),
                                             "ab#d", QByteArray("ab\0d", 4)),
                                     "twenty#x", QByteArray("twenty\0x", 8));
    auto seen = readProbe(bytes, [](jl::KeyedDecoder& d) {
        return std::vector<qint64>{d.decodeInt("abc"),
                                   d.decodeInt("a_long_key_of_twenty#x"),
                                   d.decodeInt("ab"),
                                   d.decodeInt("abd"),
                                   d.decodeInt("a_long_key_of_twent"),
                                   d.decodeInt("a_long_key_of_twenty"),
                                   d.decodeInt("a"),
                                   d.decodeInt("abcd")};
    });
    EXPECT_EQ(seen, (std::vector<qint64>{2, 0, 1, 0, 0, 3, 0, 0}));
}

namespace {

// A record of four numbers whose reader takes them in the order the record itself
// names ('x': a key that is not there), then its text.
class Row : public jl::Archivable {
public:
    static constexpr const char* kClassName = "Row";
    static constexpr const char* kKeys[] = {"a", "b", "c", "d"};
    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(jl::KeyedEncoder& c) const override {
        c.encodeString("order", order);
        for (int i = 0; i < 4; ++i) c.encodeInt(kKeys[i], values[i]);
        c.encodeString("text", text);
    }
    static std::shared_ptr<Row> fromCoder(jl::KeyedDecoder& d) {
        auto r = std::make_shared<Row>();
        r->order = d.decodeString("order");
        for (QChar k : r->order)
            r->read.push_back(k == u'x' ? d.decodeInt("absent")
                                        : d.decodeInt(kKeys[k.unicode() - 'a']));
        r->text = d.decodeString("text");
        return r;
    }
    QString order, text;
    qint64 values[4] = {};
    std::vector<qint64> read;
};

}  // namespace

// Records of one class share their key objects; whatever order each one is read
// in (the one before it, another, with repeats and missing keys), every read
// answers that record's own value.
TEST(KeyedArchive, RecordsOfOneShapeReadInAnyOrder) {
    const char* orders[] = {"abcd", "abcd", "dcba", "abxcd", "aabb",
                            "d",    "",     "abcd", "cdab",  "cdab"};
    std::vector<ArchiveValue> items;
    std::vector<std::vector<qint64>> expected;
    for (int n = 0; n < int(std::size(orders)); ++n) {
        auto r = std::make_shared<Row>();
        r->order = QString::fromLatin1(orders[n]);
        for (int i = 0; i < 4; ++i) r->values[i] = 10 * n + i + 1;
        std::vector<qint64> want;
        for (const char* k = orders[n]; *k; ++k)
            want.push_back(*k == 'x' ? 0 : r->values[*k - 'a']);
        expected.push_back(want);
        items.push_back(ArchiveValue::object(r));
    }
    auto result = KeyedUnarchiver::unarchive(
        KeyedArchiver::archivedData(ArchiveValue::array(items)), ArchiveClassSet().add<Row>());
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    ASSERT_EQ(result.root.size(), qsizetype(std::size(orders)));
    for (size_t n = 0; n < std::size(orders); ++n) {
        auto row = result.root.items()[n].toObject<Row>();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->read, expected[n]) << "record " << n << " read as " << orders[n];
    }
}

namespace {

// A record of up to four texts, written under the keys its order names, in that
// order (records of other orders have the same key objects in another order, or
// fewer of them); read through a table of names, one of them never written and one
// named twice, with reads by name before and after it.
class Shaped : public jl::Archivable {
public:
    static constexpr const char* kClassName = "Shaped";
    static constexpr const char* kKeys[] = {"a", "b", "c", "d"};
    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(jl::KeyedEncoder& c) const override {
        c.encodeString("order", order);
        for (QChar k : order) c.encodeString(kKeys[k.unicode() - 'a'], texts[k.unicode() - 'a']);
    }
    static constexpr const char* kTable[] = {"d", "b", "absent", "a", "c", "b"};
    static std::shared_ptr<Shaped> fromCoder(jl::KeyedDecoder& d) {
        static const jl::ArchiveKeyTable keys({std::begin(kTable), std::end(kTable)});
        auto r = std::make_shared<Shaped>();
        r->order = d.decodeString("order");
        for (size_t i = 0; i < keys.size(); ++i) r->read.push_back(shown(d.decodeString(keys, i)));
        r->read.push_back(shown(d.decodeString("c")));
        return r;
    }
    static std::string shown(const QString& s) { return s.isNull() ? "(absent)" : s.toStdString(); }
    QString order;
    QString texts[4];
    std::vector<std::string> read;
};

}  // namespace

// Reads through a table of names answer each record's own values, whatever the
// key objects of the records before it: the same ones in the same order, in
// another order, or fewer.
TEST(KeyedArchive, TableReadsAnswerEachRecordsOwnKeys) {
    const char* orders[] = {"abcd", "abcd", "dcba", "abcd", "bd", "bd",
                            "dcba", "",     "abcd", "cab",  "cab"};
    std::vector<ArchiveValue> items;
    std::vector<std::vector<std::string>> expected;
    for (int n = 0; n < int(std::size(orders)); ++n) {
        auto r = std::make_shared<Shaped>();
        r->order = QString::fromLatin1(orders[n]);
        for (int i = 0; i < 4; ++i)
            r->texts[i] = QStringLiteral("%1-%2").arg(n).arg(QChar('a' + i));
        std::vector<std::string> want;
        const std::string order = orders[n];
        for (const char* k : Shaped::kTable)
            want.push_back(order.find(*k) != std::string::npos && k[1] == '\0'
                               ? Shaped::shown(r->texts[*k - 'a'])
                               : "(absent)");
        want.push_back(order.find('c') != std::string::npos ? Shaped::shown(r->texts[2])
                                                            : "(absent)");
        expected.push_back(want);
        items.push_back(ArchiveValue::object(r));
    }
    auto result = KeyedUnarchiver::unarchive(
        KeyedArchiver::archivedData(ArchiveValue::array(items)), ArchiveClassSet().add<Shaped>());
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    ASSERT_EQ(result.root.size(), qsizetype(std::size(orders)));
    for (size_t n = 0; n < std::size(orders); ++n) {
        auto r = result.root.items()[n].toObject<Shaped>();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->read, expected[n]) << "record " << n << " written as " << orders[n];
    }
}

// A table's name whose key holds no text ends the decode as a read by the name does.
TEST(KeyedArchive, TableReadOfANumberFailsAsByName) {
    const QByteArray bytes = probeArchive({{"text", 1}});
    for (bool byTable : {false, true}) {
        ArchiveClassSet probe;
        probe.add("Probe", [&](jl::KeyedDecoder& d) -> jl::ArchivablePtr {
            static const jl::ArchiveKeyTable keys({"text"});
            const QString s = byTable ? d.decodeString(keys, 0) : d.decodeString("text");
            EXPECT_TRUE(s.isNull());
            return std::make_shared<Other>();
        });
        auto r = KeyedUnarchiver::unarchive(bytes, probe);
        EXPECT_EQ(r.error.toStdString(), "key \"text\" does not hold a text") << byTable;
    }
}

namespace {

// A record with a key outside ASCII whose reader names it in the form the record
// says: Latin-1, the same bytes as UTF-8 (where they are no UTF-8, so no key of
// the record), UTF-16 or UTF-8.
class Named : public jl::Archivable {
public:
    static constexpr const char* kClassName = "Named";
    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(jl::KeyedEncoder& c) const override {
        c.encodeInt("form", form);
        c.encodeInt(QStringLiteral("caf\u00e9"), value);
    }
    static std::shared_ptr<Named> fromCoder(jl::KeyedDecoder& d) {
        auto r = std::make_shared<Named>();
        r->form = d.decodeInt("form");
        switch (r->form) {
            case 0:
                r->value = d.decodeInt(QLatin1StringView("caf\xe9"));
                break;
            case 1:
                r->value = d.decodeInt("caf\xe9");
                break;
            case 2:
                r->value = d.decodeInt(QStringLiteral("caf\u00e9"));
                break;
            default:
                r->value = d.decodeInt("caf\xc3\xa9");
        }
        return r;
    }
    qint64 form = 0, value = 0;
};

}  // namespace

// Records of one shape read the same key named in different forms, one after
// another: each read answers by the name its form gives.
TEST(KeyedArchive, KeyNamedInAnyForm) {
    const int forms[] = {0, 1, 0, 2, 3, 1, 1, 3, 0, 2, 2};
    std::vector<ArchiveValue> items;
    for (int n = 0; n < int(std::size(forms)); ++n) {
        auto r = std::make_shared<Named>();
        r->form = forms[n];
        r->value = n + 1;
        items.push_back(ArchiveValue::object(r));
    }
    auto result = KeyedUnarchiver::unarchive(
        KeyedArchiver::archivedData(ArchiveValue::array(items)), ArchiveClassSet().add<Named>());
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    for (int n = 0; n < int(std::size(forms)); ++n) {
        auto r = result.root.items()[size_t(n)].toObject<Named>();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->value, forms[n] == 1 ? 0 : n + 1) << "record " << n << ", form " << forms[n];
    }
}

// Decoded texts are strings of their own, whatever they share underneath: each
// ends in a NUL, a change to one never shows in another, and one left alone
// outlives the decode and grows.
TEST(KeyedArchive, DecodedTextsAreStringsOfTheirOwn) {
    const QStringList texts = {
        QStringLiteral("first"),     QStringLiteral("second"),       QString(600, u'x'),
        QStringLiteral("caf\u00e9"), QStringLiteral("\u65e5\u672c"), QStringLiteral(""),
        QStringLiteral("second")};
    std::vector<ArchiveValue> items;
    for (const QString& t : texts) {
        auto n = std::make_shared<Node>();
        n->name = t;
        items.push_back(ArchiveValue::object(n));
    }
    QStringList names;
    {
        auto result = KeyedUnarchiver::unarchive(
            KeyedArchiver::archivedData(ArchiveValue::array(items)), nodes());
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        for (const ArchiveValue& v : result.root.items()) names << v.toObject<Node>()->name;
    }
    ASSERT_EQ(names, texts);
    for (const QString& n : names) {
        EXPECT_FALSE(n.isNull());
        EXPECT_EQ(n.utf16()[n.size()], 0) << n.toStdString();
    }
    QString first = names[0], second = names[1];
    names.clear();
    first.append(u'!');
    first[0] = u'F';
    EXPECT_EQ(first, "First!");
    EXPECT_EQ(second, "second");
    first = QString();
    second.append(QStringLiteral(" and more"));
    second.replace(0, 1, u'S');
    EXPECT_EQ(second, "Second and more");
    EXPECT_EQ(second.utf16()[second.size()], 0);
    second.squeeze();
    EXPECT_EQ(second, "Second and more");
}

TEST(KeyedArchive, RefusesBadInputWithAnError) {
    Node n;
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
    for (int i = 0; i < 50; ++i) plist_array_append_item(refs, plist_new_uid(0));
    plist_dict_set_item(big, "NS.objects", refs);
    const QByteArray oversized = handMade({big, classEntry("NSArray")});

    // A UID past the end of "$objects".
    plist_t dangling = objectOf(2);
    plist_dict_set_item(dangling, "child", plist_new_uid(99));
    const QByteArray danglingUid = handMade({dangling, classEntry("Node")});

    // A text where an object belongs.
    plist_t wrong = objectOf(2);
    plist_dict_set_item(wrong, "child", plist_new_uid(3));
    const QByteArray wrongType = handMade({wrong, classEntry("Node"), plist_new_string("text")});

    jl::ArchiveLimits small;
    small.maxCount = 10;

    struct Case {
        const char* what;
        QByteArray bytes;
        ArchiveClassSet allowed;
        jl::ArchiveLimits limits;
    };
    const std::vector<Case> cases = {
        {"empty", QByteArray(), nodes(), {}},
        {"not a plist", QByteArray("hello world, not a plist"), nodes(), {}},
        {"truncated", good.left(good.size() - 20), nodes(), {}},
        {"truncated header", good.left(12), nodes(), {}},
        {"class not allowed", good, ArchiveClassSet().add<Other>(), {}},
        {"cycle", cycle, nodes(), {}},
        {"oversized count", oversized, nodes(), small},
        {"too many objects", good, nodes(),
         [] {
             jl::ArchiveLimits l;
             l.maxObjects = 2;
             return l;
         }()},
        {"too large", good, nodes(),
         [] {
             jl::ArchiveLimits l;
             l.maxBytes = 16;
             return l;
         }()},
        {"too deep", good, nodes(),
         [] {
             jl::ArchiveLimits l;
             l.maxDepth = 1;
             return l;
         }()},
        {"dangling uid", danglingUid, nodes(), {}},
        {"wrong type", wrongType, nodes(), {}},
    };
    for (const Case& c : cases) {
        auto r = KeyedUnarchiver::unarchive(c.bytes, c.allowed, c.limits);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.root.isNull()) << c.what;
    }
    EXPECT_TRUE(KeyedUnarchiver::unarchive(good, nodes()).ok());
}

// Dictionaries as other writers may make them: a key written twice (as two text
// objects or as one object referenced twice) keeps its first place and takes the
// later value; a key in UTF-16 reads as its text; a key that is no text, or keys
// and values of different counts, end the decode with an error.
TEST(KeyedArchive, DictionaryKeysAsWritten) {
    // Objects 1 the dictionary, 2 its class; texts and numbers from 3 on.
    const auto dictionary = [](std::vector<uint64_t> keys, std::vector<uint64_t> values,
                               std::vector<plist_t> more) {
        plist_t d = objectOf(2);
        plist_t k = plist_new_array();
        for (uint64_t u : keys) plist_array_append_item(k, plist_new_uid(u));
        plist_t v = plist_new_array();
        for (uint64_t u : values) plist_array_append_item(v, plist_new_uid(u));
        plist_dict_set_item(d, "NS.keys", k);
        plist_dict_set_item(d, "NS.objects", v);
        std::vector<plist_t> objects = {d, classEntry("NSDictionary")};
        objects.insert(objects.end(), more.begin(), more.end());
        return handMade(objects);
    };
    const auto texts = [](std::initializer_list<const char*> list) {
        std::vector<plist_t> out;
        for (const char* t : list) out.push_back(plist_new_string(t));
        return out;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        std::vector<std::pair<QString, QString>> entries;  // empty: an error
    };
    const std::vector<Case> cases = {
        {"distinct keys",
         dictionary({3, 4}, {5, 6}, texts({"a", "b", "x", "y"})),
         {{"a", "x"}, {"b", "y"}}},
        {"one text twice",
         dictionary({3, 4, 5}, {6, 7, 8}, texts({"a", "b", "a", "1", "2", "3"})),
         {{"a", "3"}, {"b", "2"}}},
        {"one object twice",
         dictionary({3, 4, 3}, {5, 6, 7}, texts({"a", "b", "1", "2", "3"})),
         {{"a", "3"}, {"b", "2"}}},
        {"a key in UTF-16",
         dictionary({3}, {4}, texts({"caf\xc3\xa9", "x"})),
         {{"caf\u00e9", "x"}}},
        {"a number as key", dictionary({3}, {4}, {plist_new_uint(7), plist_new_string("x")}), {}},
        {"$null as key", dictionary({0}, {3}, texts({"x"})), {}},
        {"a key past the objects", dictionary({9}, {3}, texts({"x"})), {}},
        {"more keys than values", dictionary({3, 4}, {5}, texts({"a", "b", "x"})), {}},
    };
    for (const Case& c : cases) {
        const auto r = KeyedUnarchiver::unarchive(c.bytes, ArchiveClassSet());
        if (c.entries.empty()) {
            EXPECT_FALSE(r.ok()) << c.what;
            EXPECT_TRUE(r.root.isNull()) << c.what;
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error.toStdString();
        ASSERT_EQ(r.root.type(), ArchiveValue::Type::Dictionary) << c.what;
        std::vector<std::pair<QString, QString>> read;
        for (size_t i = 0; i < r.root.dictionaryKeys().size(); ++i)
            read.emplace_back(r.root.dictionaryKeys()[i], r.root.items()[i].toString());
        EXPECT_EQ(read, c.entries) << c.what;
        for (const auto& [key, text] : c.entries)
            EXPECT_EQ(r.root.entry(QLatin1String(key.toLatin1())).toString(), text) << c.what;
    }
}

TEST(KeyedArchive, WrongRootClassIsAnError) {
    Other o;
    QString error;
    auto n = KeyedUnarchiver::unarchiveObject<Node>(
        KeyedArchiver::archivedData(o), ArchiveClassSet().add<Node>().add<Other>(), &error);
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
    for (int len = 0; len < good.size(); ++len)
        EXPECT_FALSE(KeyedUnarchiver::unarchive(good.left(len), nodes()).ok());
    for (int i = 8; i < good.size(); ++i) {
        for (char x : {'\x01', '\x10', '\x80', '\xff'}) {
            QByteArray bad = good;
            bad[i] = char(bad[i] ^ x);
            auto r = KeyedUnarchiver::unarchive(bad, nodes());
            EXPECT_TRUE(r.ok() || r.root.isNull());
        }
    }
}

namespace {

// Writes a binary property list object by object, in the format's own encoding,
// so that tests can build shapes no writer makes: objects shared along many paths,
// nesting far past any limit, damaged tables. References and offsets take 4 bytes.
class Bplist {
public:
    int add(QByteArray encoded) {
        objects_.push_back(std::move(encoded));
        return int(objects_.size()) - 1;
    }
    int text(const QByteArray& s) { return add(sized(0x50, s.size()) + s); }
    int uid(uint32_t n) { return add(QByteArray(1, char(0x83)) + be(n)); }
    int integer(uint32_t n) { return add(QByteArray(1, char(0x12)) + be(n)); }
    int array(const std::vector<int>& refs) {
        QByteArray o = sized(0xA0, qsizetype(refs.size()));
        for (int r : refs) o += be(uint32_t(r));
        return add(o);
    }
    int dict(const std::vector<std::pair<int, int>>& entries) {
        QByteArray o = sized(0xD0, qsizetype(entries.size()));
        for (const auto& e : entries) o += be(uint32_t(e.first));
        for (const auto& e : entries) o += be(uint32_t(e.second));
        return add(o);
    }
    // The class entry {"$classname": name, "$classes": [name]}.
    int classEntry(const char* name) {
        const int n = text(name);
        return dict({{text("$classname"), n}, {text("$classes"), array({n})}});
    }
    // The archive frame around the given "$objects" (after "$null"), root UID 1.
    QByteArray archive(const std::vector<int>& objects,
                       std::vector<std::pair<int, int>> topExtra = {}) {
        std::vector<int> all{text("$null")};
        all.insert(all.end(), objects.begin(), objects.end());
        topExtra.insert(topExtra.begin(), {text("root"), uid(1)});
        const int top = dict({{text("$archiver"), text("NSKeyedArchiver")},
                              {text("$version"), integer(100000)},
                              {text("$top"), dict(topExtra)},
                              {text("$objects"), array(all)}});
        return bytes(top);
    }
    QByteArray bytes(int top) const {
        QByteArray out = "bplist00";
        QByteArray table;
        for (const QByteArray& o : objects_) {
            table += be(uint32_t(out.size()));
            out += o;
        }
        const uint32_t tableOffset = uint32_t(out.size());
        out += table;
        out += QByteArray(6, '\0') + char(4) + char(4);
        out += QByteArray(4, '\0') + be(uint32_t(objects_.size()));
        out += QByteArray(4, '\0') + be(uint32_t(top));
        out += QByteArray(4, '\0') + be(tableOffset);
        return out;
    }

private:
    static QByteArray be(uint32_t v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    }
    static QByteArray sized(int marker, qsizetype n) {
        if (n < 15) return QByteArray(1, char(marker | int(n)));
        return QByteArray(1, char(marker | 0x0f)) + char(0x12) + be(uint32_t(n));
    }
    std::vector<QByteArray> objects_;
};

// "$objects" of NSArray containers 1..levels deep, each holding its successor
// twice: a tree of 2^levels paths in a few hundred bytes.
QByteArray sharedFanOut(int levels) {
    Bplist b;
    const int cls = b.classEntry("NSArray");
    const int classKey = b.text("$class"), objectsKey = b.text("NS.objects");
    std::vector<int> objects{-1};  // UID 1..levels: the arrays; levels + 1: the class
    for (int i = 1; i <= levels; ++i) {
        const int next = b.uid(i < levels ? uint32_t(i + 1) : 0);
        objects.push_back(
            b.dict({{classKey, b.uid(uint32_t(levels + 1))}, {objectsKey, b.array({next, next})}}));
    }
    objects.push_back(cls);
    objects.erase(objects.begin());
    return b.archive(objects);
}

}  // namespace

// Shapes that made a tree-building reader expand a small input past any memory or
// overflow its stack: each ends in an error (or, where the shape sits where the
// decoder never looks, in a good result), in bounded time and memory.
TEST(KeyedArchive, HostileShapesEndInBoundedTime) {
    // Shared references: 40 levels of containers that each hold the next twice.
    const QByteArray fanOut = sharedFanOut(40);
    EXPECT_LT(fanOut.size(), 4000);
    auto r = KeyedUnarchiver::unarchive(fanOut, nodes());
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("expands past")) << r.error.toStdString();
    // The same shape a few levels deep is an ordinary nested array.
    r = KeyedUnarchiver::unarchive(sharedFanOut(3), nodes());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.root.items().at(1).items().at(0).size(), 2);

    // Property-list containers nested 100,000 deep (1.3 MB) and 40 levels of shared
    // arrays, both beside the archive's root in "$top": never read.
    {
        Bplist b;
        const int key = b.text("k");
        int inner = b.dict({});
        for (int i = 0; i < 100000; ++i) inner = b.dict({{key, inner}});
        int shared = b.array({});
        for (int i = 0; i < 40; ++i) shared = b.array({shared, shared});
        const int empty =
            b.dict({{b.text("$class"), b.uid(2)}, {b.text("NS.objects"), b.array({})}});
        const QByteArray bytes = b.archive({empty, b.classEntry("NSArray")},
                                           {{b.text("nested"), inner}, {b.text("shared"), shared}});
        EXPECT_GT(bytes.size(), 1000000);
        r = KeyedUnarchiver::unarchive(bytes, nodes());
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.root.type(), ArchiveValue::Type::Array);
        EXPECT_EQ(r.root.size(), 0);
    }

    // Containers of the archive nested 100,000 deep: refused at the depth limit.
    {
        Bplist b;
        const int classKey = b.text("$class"), objectsKey = b.text("NS.objects");
        const int levels = 100000;
        std::vector<int> objects;
        for (int i = 1; i <= levels; ++i)
            objects.push_back(
                b.dict({{classKey, b.uid(levels + 1)},
                        {objectsKey, b.array({b.uid(i < levels ? uint32_t(i + 1) : 0)})}}));
        objects.push_back(b.classEntry("NSArray"));
        r = KeyedUnarchiver::unarchive(b.archive(objects), nodes());
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains("nests deeper")) << r.error.toStdString();
    }
}

// The table at the end and the objects' lengths are checked before anything is
// read through them.
TEST(KeyedArchive, DamagedTablesAndLengthsAreErrors) {
    Bplist b;
    const int empty = b.dict({{b.text("$class"), b.uid(2)}, {b.text("NS.objects"), b.array({})}});
    const QByteArray good = b.archive({empty, b.classEntry("NSArray")});
    ASSERT_TRUE(KeyedUnarchiver::unarchive(good, nodes()).ok());
    const qsizetype trailer = good.size() - 32;
    auto withByte = [&](qsizetype at, char value) {
        QByteArray bad = good;
        bad[at] = value;
        return bad;
    };
    // An array whose length claims more references than the bytes hold.
    Bplist l;
    const int longArray = l.add(QByteArray("\xAF\x12\x7f\xff\xff\xff", 6));
    const QByteArray pastTheEnd =
        l.archive({l.dict({{l.text("$class"), l.uid(2)}, {l.text("NS.objects"), longArray}}),
                   l.classEntry("NSArray")});
    // A reference to an object past the table.
    Bplist d;
    const QByteArray danglingRef =
        d.archive({d.dict({{d.text("$class"), d.uid(2)}, {d.text("NS.objects"), 9999}}),
                   d.classEntry("NSArray")});
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"offset size 0", withByte(trailer + 6, 0)},
        {"offset size 9", withByte(trailer + 6, 9)},
        {"reference size 0", withByte(trailer + 7, 0)},
        {"more objects than the table holds", withByte(trailer + 8 + 4, char(0x7f))},
        {"top object past the count", withByte(trailer + 16 + 4, char(0x7f))},
        {"table past the trailer", withByte(trailer + 24 + 4, char(0x7f))},
        {"table inside the header", withByte(trailer + 31, 0)},
        {"offset into the table", withByte(good.size() - 32 - 1, char(0xff))},
        {"length past the end", pastTheEnd},
        {"reference past the objects", danglingRef},
    };
    for (const auto& c : cases) {
        auto r = KeyedUnarchiver::unarchive(c.bytes, nodes());
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_FALSE(r.error.isEmpty()) << c.what;
    }
}
