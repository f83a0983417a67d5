#pragma once
#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace jl {

// The attributes of one element start, as the reader reports them: names and
// values in UTF-8, valid only during the start callback. Lookups answer a null
// QString for an absent attribute and an empty (non-null) one for an empty value.
class XmlAttributes {
public:
    explicit XmlAttributes(const char** raw) : raw_(raw) {}

    int count() const;
    bool has(int i) const { return raw_[2 * i] != nullptr; }  // for i <= count()
    std::string_view name(int i) const { return raw_[2 * i]; }
    std::string_view rawValue(int i) const { return raw_[2 * i + 1]; }
    QString value(int i) const { return QString::fromUtf8(raw_[2 * i + 1]); }

    bool contains(std::string_view name) const { return find(name) >= 0; }
    QString value(std::string_view name) const;
    int find(std::string_view name) const;  // index, or -1

private:
    const char** raw_;
};

// What the event-driven reader tells its handler, in document order. Text comes in
// pieces (one run of character data may arrive as several calls).
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void startDocument() {}
    virtual void startElement(std::string_view name, const XmlAttributes& attributes) {}
    virtual void characters(std::string_view text) {}
    virtual void endElement(std::string_view name) {}
    virtual void endDocument() {}
    // The one error report; nothing follows it.
    virtual void parseError(const QString& message, int line, int column) {}
};

// An event-driven XML reader over expat for bytes from outside. No namespace
// processing; a DOCTYPE is refused (so no entity can be declared and no external
// entity is ever loaded); expat's amplification protection is on; the document
// size and the element depth are capped. A malformed or refused document stops at the first error,
// which is reported once.
class XmlReader {
public:
    static constexpr qint64 kDefaultMaxBytes = 16 * 1024 * 1024;
    // No answer nests more than a few levels; deeper documents are refused before
    // expat's element stack grows with them.
    static constexpr int kDefaultMaxDepth = 256;

    explicit XmlReader(XmlHandler& handler);
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    void setMaxBytes(qint64 maxBytes) { maxBytes_ = maxBytes; }
    void setMaxDepth(int maxDepth) { maxDepth_ = maxDepth; }

    // Parses one whole document. Returns true when it was read to its end without
    // an error. startDocument comes first whenever there is at least one byte to
    // read; endDocument comes after a complete document, parseError otherwise.
    bool parse(const QByteArray& document);
    // The same for a document given as consecutive pieces: read as their
    // concatenation, which is not made (expat takes the pieces into its buffer).
    bool parse(std::initializer_list<std::string_view> pieces);

    // The root element's start tag: where it ends (the bytes from the document's
    // start up to and including it) and the root's name, as expat reads it from
    // the first `limit` bytes (a bare parse, stopped there). Absent when those
    // bytes hold no root start or are not well-formed up to it.
    struct RootStart {
        qsizetype end = 0;
        std::string name;
    };
    static std::optional<RootStart> rootStart(const QByteArray& document, qsizetype limit);

    // Incremental form: feed pieces, then finish(). Returns false once stopped.
    //
    // expat reads an item (a start tag with its attributes, a comment, a name)
    // only once it has all of it, and reads an unfinished one again from its start
    // at every piece: fed in pieces of a fixed size, one long item would cost time
    // in the square of its length. So pieces are held back while expat may hold an
    // unfinished item, until they are at least as long as what it holds, and then
    // handed over together: what expat reads again at most doubles each time, and
    // the whole read stays linear in the document's length. A document whose
    // pieces each bring something to report is handed over piece by piece, as it
    // comes. An error in a held piece is found (and feed() answers false) when the
    // piece is handed over, at the latest by finish().
    bool feed(const char* data, qsizetype size);
    bool finish();
    // How many times expat was handed bytes so far (tests, diagnostics).
    qint64 handOvers() const { return handOvers_; }

    // Stops the parse from inside a callback; no further callbacks come.
    void abort();

    bool failed() const { return failed_; }
    QString errorMessage() const { return error_; }

private:
    struct Impl;
    void fail(const QString& message);
    bool feed(const char* data, qsizetype size, bool last);
    bool handOver(const char* data, qsizetype size, bool last);
    std::unique_ptr<Impl> impl_;
    XmlHandler& handler_;
    qint64 maxBytes_ = kDefaultMaxBytes;
    qint64 fed_ = 0;
    int maxDepth_ = kDefaultMaxDepth;
    int depth_ = 0;
    bool started_ = false;
    bool stopped_ = false;
    bool failed_ = false;
    bool finished_ = false;
    bool finalFed_ = false;  // expat has had the final piece
    bool reported_ = false;  // expat reported something during its current hand-over
    // Bytes expat was handed since (and with) the last hand-over during which it
    // reported something: a bound on the unfinished item it holds.
    qint64 unfinished_ = 0;
    QByteArray held_;  // fed, not yet handed over
    qint64 handOvers_ = 0;
    QString error_;
    friend struct XmlReaderCallbacks;
};

}  // namespace jl
