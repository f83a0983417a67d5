#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

#include "platform/foundation/xmlreader.h"

namespace {

// Records every event as one line, texts joined per run.
class Recorder : public jl::XmlHandler {
public:
    QStringList events;
    QString text;
    int errors = 0;
    void flushText() {
        if (!text.isEmpty()) events << QStringLiteral("text:") + text;
        text.clear();
    }
    void startDocument() override { events << "startDocument"; }
    void startElement(std::string_view name, const jl::XmlAttributes& a) override {
        flushText();
        QString e =
            QStringLiteral("start:") + QString::fromUtf8(name.data(), qsizetype(name.size()));
        for (int i = 0; i < a.count(); ++i)
            e += QStringLiteral(" %1=%2").arg(QString::fromUtf8(a.name(i).data()), a.value(i));
        events << e;
    }
    void characters(std::string_view s) override {
        text += QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    void endElement(std::string_view name) override {
        flushText();
        events << QStringLiteral("end:") + QString::fromUtf8(name.data(), qsizetype(name.size()));
    }
    void endDocument() override { events << "endDocument"; }
    void parseError(const QString& m, int, int) override {
        ++errors;
        events << QStringLiteral("error");
    }
};

}  // namespace

TEST(XmlReader, ReportsEventsInDocumentOrder) {
    Recorder r;
    jl::XmlReader reader(r);
    EXPECT_TRUE(reader.parse("<?xml version=\"1.0\"?><a x=\"1\" y=\"\"><b>t&amp;u</b><c/></a>"));
    EXPECT_EQ(r.events, QStringList({"startDocument", "start:a x=1 y=", "start:b", "text:t&u",
                                     "end:b", "start:c", "end:c", "end:a", "endDocument"}));
    EXPECT_EQ(r.errors, 0);
}

TEST(XmlReader, AttributeLookupTellsAbsentFromEmpty) {
    struct H : jl::XmlHandler {
        QString x, y, z;
        void startElement(std::string_view, const jl::XmlAttributes& a) override {
            x = a.value("x");
            y = a.value("y");
            z = a.value("z");
        }
    } h;
    jl::XmlReader reader(h);
    ASSERT_TRUE(reader.parse("<a x=\"&#xE9;t&#233;\" y=\"\"/>"));
    EXPECT_EQ(h.x, QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
    EXPECT_TRUE(!h.y.isNull() && h.y.isEmpty());
    EXPECT_TRUE(h.z.isNull());
}

TEST(XmlReader, NamespacesAreNotProcessed) {
    Recorder r;
    jl::XmlReader reader(r);
    ASSERT_TRUE(reader.parse("<p:a xmlns:p=\"urn:x\"><p:b/></p:a>"));
    EXPECT_EQ(r.events[1], "start:p:a xmlns:p=urn:x");
    EXPECT_EQ(r.events[2], "start:p:b");
}

// Each malformed or refused input stops at its first error, reported exactly once,
// with what came before it delivered and nothing after it.
TEST(XmlReader, BadInputStopsWithOneError) {
    struct Case {
        const char* name;
        QByteArray doc;
        QString lastBeforeError;
    };
    const QByteArray laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
        "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "]><l>&c;</l>";
    const Case cases[] = {
        {"truncated", "<a><b x=\"1\">text</b><c>more", "start:c"},
        {"mismatched", "<a><b></a>", "start:b"},
        {"doctype", "<?xml version=\"1.0\"?><!DOCTYPE a><a/>", "startDocument"},
        {"laughs", laughs, "startDocument"},
        {"external", "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a>&e;</a>", "startDocument"},
        {"garbage", "this is not xml", "startDocument"},
        {"two roots", "<a/><b/>", "end:a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        jl::XmlReader reader(r);
        EXPECT_FALSE(reader.parse(c.doc));
        EXPECT_TRUE(reader.failed());
        EXPECT_EQ(r.errors, 1);
        ASSERT_GE(r.events.size(), 2);
        const int err = int(r.events.indexOf("error"));
        ASSERT_GE(err, 1);
        EXPECT_EQ(err, r.events.size() - 1) << r.events.join('|').toStdString();
        EXPECT_EQ(r.events[err - 1], c.lastBeforeError);
        EXPECT_FALSE(r.events.contains("endDocument"));

        // A whole document is read in one call; fed byte by byte it ends the same way.
        Recorder pieces;
        jl::XmlReader incremental(pieces);
        for (char ch : c.doc)
            if (!incremental.feed(&ch, 1)) break;
        incremental.finish();
        EXPECT_EQ(pieces.events, r.events);
    }
}

TEST(XmlReader, SizeCapStopsTheParse) {
    Recorder r;
    jl::XmlReader reader(r);
    reader.setMaxBytes(20);
    EXPECT_FALSE(reader.parse("<a><b>0123456789012345678901234567890</b></a>"));
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(reader.errorMessage(), "document too large");
}

TEST(XmlReader, DepthCapStopsTheParse) {
    // Siblings do not add up: only nesting counts against the cap.
    const QByteArray wide = "<a>" + QByteArray("<b><c/></b>").repeated(1000) + "</a>";
    {
        Recorder r;
        jl::XmlReader reader(r);
        reader.setMaxDepth(3);
        EXPECT_TRUE(reader.parse(wide));
        EXPECT_EQ(r.errors, 0);
    }
    // Unclosed elements fed in pieces stop at the default cap, long before the end.
    Recorder r;
    jl::XmlReader reader(r);
    const QByteArray open = QByteArray("<e>").repeated(1000);
    int fed = 0;
    while (fed < 100 && reader.feed(open.constData(), open.size())) ++fed;
    EXPECT_EQ(fed, 0);
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(r.events.count("start:e"), jl::XmlReader::kDefaultMaxDepth);
    EXPECT_EQ(reader.errorMessage(), "elements nested deeper than 256");
    EXPECT_FALSE(reader.finish());
}

TEST(XmlReader, EmptyInputGivesNoCallbacks) {
    Recorder r;
    jl::XmlReader reader(r);
    EXPECT_FALSE(reader.parse(QByteArray()));
    EXPECT_TRUE(r.events.isEmpty());
}

TEST(XmlReader, TextInPiecesAcrossFeeds) {
    Recorder r;
    jl::XmlReader reader(r);
    const QByteArray doc = "<a>hello world</a>";
    for (char ch : doc) ASSERT_TRUE(reader.feed(&ch, 1));
    EXPECT_TRUE(reader.finish());
    EXPECT_EQ(r.events, QStringList({"startDocument", "start:a", "text:hello world", "end:a",
                                     "endDocument"}));
}

namespace {
// The TripIt import's piece size.
constexpr qsizetype kPiece = 16 * 1024;
}  // namespace

// An item expat reads only once it has all of it, 1 MiB long and fed in the
// import's pieces: read as when whole, and handed to expat a few times only.
// expat reads the unfinished item again from its start at every hand-over: one a
// piece would read it 64 times, in time growing with the square of its length.
TEST(XmlReader, ALongItemInPiecesIsHandedOverAsItDoubles) {
    const QByteArray text(1024 * 1024, 'x');
    const struct {
        const char* name;
        QByteArray doc;
    } cases[] = {
        {"attribute", "<a v=\"" + text + "\"/>"},
        {"comment", "<a><!--" + text + "--></a>"},
        {"processing instruction", "<a><?pi " + text + "?></a>"},
        {"element name", "<a" + text + "/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder whole;
        ASSERT_TRUE(jl::XmlReader(whole).parse(c.doc));
        Recorder pieces;
        jl::XmlReader reader(pieces);
        for (qsizetype at = 0; at < c.doc.size(); at += kPiece)
            ASSERT_TRUE(reader.feed(c.doc.constData() + at, std::min(kPiece, c.doc.size() - at)));
        EXPECT_TRUE(reader.finish());
        EXPECT_TRUE(pieces.events == whole.events);
        // What expat holds at least doubles between hand-overs: from one piece to
        // all 64 of them that is six doublings, and the end.
        EXPECT_LE(reader.handOvers(), 8);
    }
}

// An answer of short items, or of one long text (which expat reports as it
// reads it), is handed over piece by piece as it comes: what each piece completes
// is reported before the next one is fed.
TEST(XmlReader, AnswerOfShortItemsIsHandedOverAsItComes) {
    const struct {
        const char* name;
        QByteArray doc;
    } cases[] = {
        {"elements", "<a>" + QByteArray("<b x=\"1\">text</b>").repeated(20000) + "</a>"},
        {"text", "<a>" + QByteArray(1024 * 1024, 't') + "</a>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int reports = 0;
        struct Counter : jl::XmlHandler {
            int* n;
            void startElement(std::string_view, const jl::XmlAttributes&) override { ++*n; }
            void characters(std::string_view) override { ++*n; }
        } counter;
        counter.n = &reports;
        jl::XmlReader reader(counter);
        qint64 pieces = 0;
        for (qsizetype at = 0; at + kPiece <= c.doc.size(); at += kPiece) {
            const int before = reports;
            ASSERT_TRUE(reader.feed(c.doc.constData() + at, kPiece));
            ++pieces;
            EXPECT_GT(reports, before) << "piece " << pieces;
        }
        EXPECT_EQ(reader.handOvers(), pieces);
    }
}

TEST(XmlReader, AbortFromHandlerStopsSilently) {
    struct H : Recorder {
        jl::XmlReader* reader = nullptr;
        void startElement(std::string_view n, const jl::XmlAttributes& a) override {
            Recorder::startElement(n, a);
            if (n == "stop") reader->abort();
        }
    } h;
    jl::XmlReader reader(h);
    h.reader = &reader;
    EXPECT_FALSE(reader.parse("<a><stop/><after/></a>"));
    EXPECT_EQ(h.events, QStringList({"startDocument", "start:a", "start:stop"}));
    EXPECT_EQ(h.errors, 0);
}
