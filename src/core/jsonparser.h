#pragma once
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>

namespace jl {

// Receiver of the nearby-places reader's results. Both calls are optional.
class JSONparserDelegate {
public:
    virtual ~JSONparserDelegate() = default;
    // Loading the answer failed (the error's text), or the answer was empty
    // (no error: std::nullopt).
    virtual void showError(const std::optional<QString>& error) { (void)error; }
    // The places of the answer, one dictionary per place, in answer order.
    virtual void displayData(const QList<QVariantMap>& places) { (void)places; }
};

// Reads a local-search answer: {"responseData": {"results": [ {...}, ... ]}}.
// Every member of a result is copied as it stands into that place's dictionary.
// The call blocks until the answer is loaded and read and calls the receiver on
// the calling thread before it returns. One reader serves one call at a time.
class JSONparser {
public:
    void setJsondelegate(JSONparserDelegate* d) { jsondelegate_ = d; }
    JSONparserDelegate* jsondelegate() const { return jsondelegate_; }

    void parseJSONdata(const QUrl& url);
    // Reads an answer body already loaded (what parseJSONdata does once it arrived).
    void parseJSONbody(const QByteArray& body);
    // Reads an answer already loaded (the second half of parseJSONdata).
    void parseJSONtext(const QString& text);

    void didStartParsing(const QVariantMap& place) { totalArray_.append(place); }

private:
    JSONparserDelegate* jsondelegate_ = nullptr;  // not owned
    QList<QVariantMap> totalArray_;
};

}  // namespace jl
