/*
 * Loads a places answer, decodes it and hands the results to the delegate, each stage passing on
 * to the next: parseJSONdata, parseJSONbody, parseJSONtext. A failed load or bytes that are not
 * UTF-8 end in showError alone, while every text that reaches parseJSONtext ends in displayData,
 * with an empty list if the JSON is unreadable or lacks the expected members.
 */
#include "jsonparser.h"

#include <QStringDecoder>

#include "platform/foundation/fetch.h"
#include "platform/foundation/json.h"

namespace jl {

namespace {
// 4194304 bytes, the limit for both the download and the JSON reader.
constexpr qsizetype kMaxAnswerBytes = 4 * 1024 * 1024;
}

void JSONparser::parseJSONdata(const QUrl& url) {
    totalArray_.clear();
    HttpRequest request;
    request.url = url;
    request.maxBytes = kMaxAnswerBytes;
    const HttpResponse response = fetchBlocking(request);
    if (!response.ok) {
        const QString error = response.error.isEmpty()
                                  ? QStringLiteral("HTTP status %1").arg(response.status)
                                  : response.error;
        if (jsondelegate_) jsondelegate_->showError(error);
        return;
    }
    parseJSONbody(response.body);
}

void JSONparser::parseJSONbody(const QByteArray& body) {
    totalArray_.clear();
    // The answer is UTF-8; place names carry accents.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError()) {
        if (jsondelegate_) jsondelegate_->showError(QStringLiteral("answer is not UTF-8 text"));
        return;
    }
    parseJSONtext(text);
}

void JSONparser::parseJSONtext(const QString& text) {
    totalArray_.clear();
    // There is no return here: an empty text reports showError and then also displayData with no
    // places.
    if (text.isEmpty() && jsondelegate_) jsondelegate_->showError(std::nullopt);

    const JsonResult json = parseJson(text.toUtf8(), kMaxAnswerBytes);
    if (json.ok() && json.document.isObject()) {
        const QJsonObject responseData =
            jsonObject(json.document.object(), QStringLiteral("responseData"));
        const QJsonArray results = jsonArray(responseData, QStringLiteral("results"));
        for (const QJsonValue& result : results) {
            if (!result.isObject()) continue;  // not a place
            didStartParsing(result.toObject().toVariantMap());
        }
    }

    // The places move to a local list and the member is emptied before the delegate runs, so the
    // list it receives does not depend on the reader's state.
    const QList<QVariantMap> places = std::move(totalArray_);
    totalArray_ = {};
    if (jsondelegate_) jsondelegate_->displayData(places);
}

}  // namespace jl
