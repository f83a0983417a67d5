// The event-driven XML reader on any bytes: the handler sees the order it is
// promised (startDocument first, then balanced elements, then exactly one of
// endDocument or parseError, nothing after), and a document fed in pieces tells
// the same story as one fed whole.
#include <QStringList>
#include <string>
#include <vector>

#include "fuzzsupport.h"
#include "platform/foundation/xmlreader.h"

namespace {

// Turns a run into a list of strings so that two runs can be compared with ==. For <a x="1">hi</a>
// the list is "<doc", "<a x=1", "#hi", ">a", ">doc". Any event out of order ends the process
// through jlfuzz::broken.
class Checker : public jl::XmlHandler {
public:
    std::vector<std::string> events;  // texts joined per run
    std::vector<std::string> open;
    bool started = false, ended = false, failed = false;

    void startDocument() override {
        if (started || ended || failed) jlfuzz::broken("startDocument twice or late");
        started = true;
        events.push_back("<doc");
    }
    // Pending text is flushed first so that it stands before the tag in the list. The event keeps
    // the raw attribute values; value() is called by index and by name only to run it, and its
    // result is dropped.
    void startElement(std::string_view name, const jl::XmlAttributes& a) override {
        live();
        flush();
        std::string e = "<" + std::string(name);
        for (int i = 0; i < a.count(); ++i) {
            e += ' ';
            e += a.name(i);
            e += '=';
            e += a.rawValue(i);
            (void)a.value(i);
        }
        (void)a.value(std::string_view("Name"));
        events.push_back(std::move(e));
        // The stack needs its own copy of the name, because the view need not outlive this call.
        open.emplace_back(name);
    }
    // Text is only gathered here and becomes one event at the next tag or at the end, so it does
    // not matter how many calls deliver it.
    void characters(std::string_view s) override {
        live();
        if (open.empty()) jlfuzz::broken("text outside the root element");
        text += s;
    }
    void endElement(std::string_view name) override {
        live();
        flush();
        if (open.empty() || open.back() != name) jlfuzz::broken("unbalanced end of element");
        open.pop_back();
        events.push_back(">" + std::string(name));
    }
    void endDocument() override {
        live();
        flush();
        if (!open.empty()) jlfuzz::broken("endDocument with open elements");
        ended = true;
        events.push_back(">doc");
    }
    // Unlike endDocument, an error may come while elements are still open.
    void parseError(const QString& message, int, int) override {
        if (!started || ended || failed) jlfuzz::broken("parseError out of order");
        if (message.isEmpty()) jlfuzz::broken("parseError without a message");
        failed = true;
    }

private:
    std::string text;
    void live() const {
        if (!started || ended || failed) jlfuzz::broken("an event outside the document");
    }
    void flush() {
        if (!text.empty()) events.push_back("#" + text);
        text.clear();
    }
};

// Ties the three signs of an outcome together: the result, failed() and the events seen. Only
// empty input may fail without a parseError.
void checkOutcome(const Checker& c, const jl::XmlReader& reader, bool ok, size_t size) {
    if (ok != c.ended) jlfuzz::broken("parse result disagrees with endDocument");
    if (reader.failed() != c.failed) jlfuzz::broken("failed() disagrees with parseError");
    if (size > 0 && !ok && !c.failed)
        jlfuzz::broken("a non-empty document failed without an error");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = jlfuzz::bytes(data, size);

    Checker whole;
    jl::XmlReader wholeReader(whole);
    const bool ok = wholeReader.parse(bytes);
    checkOutcome(whole, wholeReader, ok, size);

    // The same bytes in three pieces.
    Checker pieces;
    jl::XmlReader piecesReader(pieces);
    // Ten bytes give a = 3 and b = 6, so pieces of 3, 3 and 4; one byte gives 0, 0 and 1, which
    // also feeds empty pieces.
    const qsizetype a = qsizetype(size / 3), b = qsizetype(2 * size / 3);
    piecesReader.feed(bytes.constData(), a);
    piecesReader.feed(bytes.constData() + a, b - a);
    piecesReader.feed(bytes.constData() + b, qsizetype(size) - b);
    const bool piecesOk = piecesReader.finish();
    checkOutcome(pieces, piecesReader, piecesOk, size);
    if (piecesOk != ok) jlfuzz::broken("pieces and whole disagree on the outcome");
    // Events are compared only after success; a failed run may stop with text still unflushed.
    if (ok && pieces.events != whole.events)
        jlfuzz::broken("pieces and whole disagree on the events");

    // A small size cap ends the parse with an error, never past it.
    Checker capped;
    jl::XmlReader cappedReader(capped);
    cappedReader.setMaxBytes(64);
    const bool cappedOk = cappedReader.parse(bytes);
    checkOutcome(capped, cappedReader, cappedOk, size);
    // Exactly 64 bytes may still be read; from 65 on the parse has to fail, and checkOutcome then
    // also demands a parseError.
    if (size > 64 && cappedOk) jlfuzz::broken("a document over the cap was read");
    return 0;
}
