#include <gtest/gtest.h>

#include <QStringList>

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
