/*
 * Hands bytes to expat and passes what it reports on to an XmlHandler, until the document ends or
 * stopped_ is set. Bytes given to feed() may wait in held_ before handOver() passes them on, while
 * the parse() for several pieces normally writes straight into expat's buffer. Either way finish()
 * closes the document and sends endDocument. The callbacks run inside expat's parse call, so a
 * stop made there comes back to the caller as an error status. rootStart() uses a short-lived
 * parser of its own and touches no reader.
 */
#include "xmlreader.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Debian's expat is built with DTD support; the amplification settings are
// declared only under this switch.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

namespace jl {

// The array runs name, value, name, value and ends with a null name, so two attributes put the
// null at index 4 and the count is 2.
int XmlAttributes::count() const {
    int n = 0;
    while (raw_[2 * n]) ++n;
    return n;
}

int XmlAttributes::find(std::string_view name) const {
    for (int i = 0; raw_[2 * i]; ++i)
        if (name == raw_[2 * i]) return i;
    return -1;
}

QString XmlAttributes::value(std::string_view name) const {
    const int i = find(name);
    return i < 0 ? QString() : QString::fromUtf8(raw_[2 * i + 1]);
}

struct XmlReader::Impl {
    XML_Parser parser = nullptr;
};

struct XmlReaderCallbacks {
    static void start(void* ud, const XML_Char* name, const XML_Char** atts) {
        auto* r = static_cast<XmlReader*>(ud);
        if (r->stopped_) return;
        // Counted before the test: with a maximum of 256 the 257th open level fails, and the
        // handler never hears of that element.
        if (++r->depth_ > r->maxDepth_) {
            r->fail(QStringLiteral("elements nested deeper than %1").arg(r->maxDepth_));
            return;
        }
        r->reported_ = true;
        r->handler_.startElement(name, XmlAttributes(atts));
    }
    static void end(void* ud, const XML_Char* name) {
        auto* r = static_cast<XmlReader*>(ud);
        if (r->stopped_) return;
        --r->depth_;
        r->reported_ = true;
        r->handler_.endElement(name);
    }
    static void text(void* ud, const XML_Char* s, int len) {
        auto* r = static_cast<XmlReader*>(ud);
        if (r->stopped_) return;
        r->reported_ = true;
        r->handler_.characters(std::string_view(s, size_t(len)));
    }
    static void doctype(void* ud, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<XmlReader*>(ud)->fail(QStringLiteral("DOCTYPE not allowed"));
    }
    static void entityDecl(void* ud, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                           const XML_Char*, const XML_Char*, const XML_Char*) {
        static_cast<XmlReader*>(ud)->fail(QStringLiteral("entity declarations not allowed"));
    }
    static int externalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                              const XML_Char*) {
        return XML_STATUS_ERROR;  // never load anything from outside the document
    }
};

XmlReader::XmlReader(XmlHandler& handler) : impl_(std::make_unique<Impl>()), handler_(handler) {
    XML_Parser p = XML_ParserCreate("UTF-8");
    impl_->parser = p;
    // The reader can still be used without a parser: feed() reports the failure as an error once
    // it is called.
    if (!p) return;
    // Expat gives this pointer back to each handler as ud. It stays right because the reader can
    // be neither copied nor moved.
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &XmlReaderCallbacks::start, &XmlReaderCallbacks::end);
    XML_SetCharacterDataHandler(p, &XmlReaderCallbacks::text);
    XML_SetStartDoctypeDeclHandler(p, &XmlReaderCallbacks::doctype);
    XML_SetEntityDeclHandler(p, &XmlReaderCallbacks::entityDecl);
    XML_SetExternalEntityRefHandler(p, &XmlReaderCallbacks::externalEntity);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(p, 100.0f);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(p, 1024 * 1024);
}

XmlReader::~XmlReader() {
    if (impl_->parser) XML_ParserFree(impl_->parser);
}

// The first failure wins. stopped_ is set before expat is stopped and the handler is told, so the
// error status that the stop causes in XML_Parse is not reported a second time. Expat counts lines
// from 1 and columns from 0; both stay 0 when there is no parser.
void XmlReader::fail(const QString& message) {
    if (stopped_) return;
    stopped_ = true;
    failed_ = true;
    error_ = message;
    int line = 0, column = 0;
    if (impl_->parser) {
        line = int(XML_GetCurrentLineNumber(impl_->parser));
        column = int(XML_GetCurrentColumnNumber(impl_->parser));
        XML_StopParser(impl_->parser, XML_FALSE);
    }
    handler_.parseError(message, line, column);
}

// Unlike fail(), this leaves failed_ unset and sends no parseError, so a caller that gets false
// can tell an abort from an error through failed().
void XmlReader::abort() {
    if (stopped_) return;
    stopped_ = true;
    if (impl_->parser) XML_StopParser(impl_->parser, XML_FALSE);
}

bool XmlReader::feed(const char* data, qsizetype size) { return feed(data, size, false); }

bool XmlReader::feed(const char* data, qsizetype size, bool last) {
    if (stopped_ || finished_) return false;
    if (!impl_->parser) {
        fail(QStringLiteral("out of memory"));
        return false;
    }
    // An empty piece does not start the document, so startDocument waits for the first byte.
    if (size <= 0) return true;
    if (!started_) {
        started_ = true;
        handler_.startDocument();
        if (stopped_) return false;
    }
    // Held bytes count too, so the limit applies to what was fed and not to what expat has seen. A
    // document of exactly maxBytes_ still passes.
    fed_ += size;
    if (fed_ > maxBytes_) {
        fail(QStringLiteral("document too large"));
        return false;
    }
    // Held back while shorter than what expat may hold unfinished (see feed()); the
    // last piece goes with whatever is held.
    if (held_.isEmpty() && (last || size >= unfinished_)) return handOver(data, size, last);
    // If expat has had 100 bytes without a report, unfinished_ is 100: pieces of 40 are held at 40
    // and 80, and the third makes 120, which goes over. If that reports nothing either, 220 bytes
    // must gather next time.
    held_.append(data, size);
    if (!last && held_.size() < unfinished_) return true;
    // Emptied before the hand-over, so finish() cannot pass the same bytes again, while the local
    // keeps them alive for expat.
    const QByteArray pieces = std::exchange(held_, QByteArray());
    return handOver(pieces.constData(), pieces.size(), last);
}

bool XmlReader::handOver(const char* data, qsizetype size, bool last) {
    // expat takes an int length; feed big buffers in slices. The last piece of a
    // whole document goes as the final one: expat's non-final path costs about a
    // tenth more on a large answer.
    while (size > 0 && !stopped_) {
        const int n = int(std::min<qsizetype>(size, 1 << 30));
        // Only the slice that uses up the data may be final; an earlier one marked so would end
        // the document in its middle.
        const bool final = last && n == size;
        // start(), end() and text() set this again during XML_Parse. A comment has no handler
        // here, so a long one leaves it false and unfinished_ grows.
        reported_ = false;
        ++handOvers_;
        if (XML_Parse(impl_->parser, data, n, final ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
            // A stop from inside a callback also ends in XML_STATUS_ERROR. Only an error that
            // expat found itself still has to be reported.
            if (!stopped_)
                fail(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(impl_->parser))));
            return false;
        }
        // What expat reported ended in this slice, so what it holds unfinished
        // began after it: within this slice, or anywhere since the last report.
        unfinished_ = reported_ ? n : unfinished_ + n;
        // Tells finish() that expat has had its final call; another would be answered with an
        // error.
        finalFed_ = final;
        data += n;
        size -= n;
    }
    return !stopped_;
}

bool XmlReader::finish() {
    if (stopped_ || finished_) return false;
    // Set on every outcome, so a reader serves one document and later calls to feed() or finish()
    // answer false.
    finished_ = true;
    if (!started_) return false;  // nothing was read: no document at all
    if (!held_.isEmpty()) {
        const QByteArray pieces = std::exchange(held_, QByteArray());
        if (!handOver(pieces.constData(), pieces.size(), true)) return false;
    }
    // The empty final call makes expat check that the document is complete: a root left open
    // becomes an error only here.
    if (!finalFed_ && XML_Parse(impl_->parser, "", 0, XML_TRUE) == XML_STATUS_ERROR) {
        if (!stopped_) fail(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(impl_->parser))));
        return false;
    }
    if (stopped_) return false;
    handler_.endDocument();
    return true;
}

// The bytes go over as the final ones, which leaves finish() only endDocument to send. An empty
// document passes feed() and gets false from finish(), without any call to the handler.
bool XmlReader::parse(const QByteArray& document) {
    if (!feed(document.constData(), document.size(), true)) return false;
    return finish();
}

bool XmlReader::parse(std::initializer_list<std::string_view> pieces) {
    qsizetype total = 0;
    for (std::string_view p : pieces) total += qsizetype(p.size());
    // The bound of 1 << 30 keeps the total within the int that expat takes. Larger documents,
    // where maxBytes_ allows them, go through feed(), which leads to slicing.
    if (stopped_ || finished_ || total <= 0 || total > maxBytes_ || total > (1 << 30) ||
        !impl_->parser) {
        // What feed() makes of these (an error, or nothing to read), piece by piece.
        for (std::string_view p : pieces)
            if (!feed(p.data(), qsizetype(p.size()))) return false;
        return finish();
    }
    started_ = true;
    handler_.startDocument();
    if (stopped_) return false;
    fed_ += total;
    // The buffer belongs to expat and has room for the whole document: pieces of 10, 500 and 6
    // bytes land at offsets 0, 10 and 510, and one final parse reads all 516.
    void* buffer = XML_GetBuffer(impl_->parser, int(total));
    if (!buffer) {
        fail(QStringLiteral("out of memory"));
        return false;
    }
    char* at = static_cast<char*>(buffer);
    for (std::string_view p : pieces) {
        std::memcpy(at, p.data(), p.size());
        at += p.size();
    }
    ++handOvers_;
    if (XML_ParseBuffer(impl_->parser, int(total), XML_TRUE) == XML_STATUS_ERROR) {
        if (!stopped_) fail(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(impl_->parser))));
        return false;
    }
    finalFed_ = true;
    if (stopped_) return false;
    return finish();
}

namespace {
// Shared by rootStart() and its two callbacks, which need the parser to stop it. found stays
// absent unless a root start is reached.
struct RootStartSeen {
    XML_Parser parser = nullptr;
    std::optional<XmlReader::RootStart> found;
};
void XMLCALL seeRootStart(void* ud, const XML_Char* name, const XML_Char**) {
    auto* seen = static_cast<RootStartSeen*>(ud);
    // The offset of the tag plus its length is the position just after it: a 12-byte tag at offset
    // 5 ends at 17.
    seen->found = XmlReader::RootStart{
        qsizetype(XML_GetCurrentByteIndex(seen->parser) + XML_GetCurrentByteCount(seen->parser)),
        name};
    XML_StopParser(seen->parser, XML_FALSE);
}
// A document with a DOCTYPE is refused by the reader: nothing of it is read here.
void XMLCALL refuseDoctype(void* ud, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    XML_StopParser(static_cast<RootStartSeen*>(ud)->parser, XML_FALSE);
}
}  // namespace

std::optional<XmlReader::RootStart> XmlReader::rootStart(const QByteArray& document,
                                                         qsizetype limit) {
    const qsizetype n = std::min<qsizetype>(std::min<qsizetype>(document.size(), limit), 1 << 30);
    if (n <= 0) return std::nullopt;
    RootStartSeen seen;
    seen.parser = XML_ParserCreate("UTF-8");
    if (!seen.parser) return std::nullopt;
    XML_SetUserData(seen.parser, &seen);
    XML_SetStartElementHandler(seen.parser, &seeRootStart);
    XML_SetStartDoctypeDeclHandler(seen.parser, &refuseDoctype);
    // Not final, because the limit may cut the document short. The status is ignored since
    // stopping at the root is an error status too; found alone gives the answer.
    XML_Parse(seen.parser, document.constData(), int(n), XML_FALSE);
    XML_ParserFree(seen.parser);
    if (seen.found && (seen.found->end <= 0 || seen.found->end > n)) return std::nullopt;
    return seen.found;
}

}  // namespace jl
