#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace jl {

// One name and value of a request, before escaping.
class TQURLRequestParameter {
public:
    TQURLRequestParameter() = default;
    TQURLRequestParameter(QString name, QString value)
        : name_(std::move(name)), value_(std::move(value)) {}

    const QString& name() const { return name_; }
    const QString& value() const { return value_; }

    // Orders by name, then by value (plain, case-sensitive).
    int compare(const TQURLRequestParameter& other) const;
    bool operator<(const TQURLRequestParameter& o) const { return compare(o) < 0; }
    bool operator==(const TQURLRequestParameter& o) const {
        return name_ == o.name_ && value_ == o.value_;
    }

    // The escaped name, "=", and the escaped value.
    QString URLEncodedParameterString() const;

    // The encoded pairs joined by "&", in list order.
    static QString parameterStringForParameters(const QList<TQURLRequestParameter>& params);
    // A dictionary as an ordered list of pairs (its key order).
    using Dictionary = QList<QPair<QString, QString>>;
    static QString parameterStringForDictionary(const Dictionary& dict);
    static QList<TQURLRequestParameter> parametersFromDictionary(const Dictionary& dict);
    // Reads "name=value&..." pairs; values are percent-decoded as UTF-8, names are
    // not. An empty text gives nothing.
    static Dictionary parameterDictionaryFromString(const QString& text);
    static QList<TQURLRequestParameter> parametersFromString(const QString& text);

private:
    QString name_, value_;
};

// The value for `name` in a dictionary, or a null string.
QString dictionaryValue(const TQURLRequestParameter::Dictionary& dict, const QString& name);

namespace oauthurl {

// RFC 5849 escaping: letters, digits and "-._~" stay, every other UTF-8 byte is
// "%" and two upper-case hexadecimal digits.
QString escape(const QString& text);
// The URL's text, with "/" appended when it has neither path nor query.
QString absoluteNormalizedString(const QUrl& url);
// The URL with pairs added to its query: when it has one already, the old value
// wins where both name the same key.
QUrl urlByAddingParameterDictionary(const QUrl& url, const TQURLRequestParameter::Dictionary& dict);
// The old query's parameters followed by the new ones.
QUrl urlByAddingParameters(const QUrl& url, const QList<TQURLRequestParameter>& params);
// Four dot-separated parts of digits only, each at most 254.
bool isIPAddress(const QString& host);
// Whether a configuration pattern names this host (see the endpoint lookup).
bool domainMatches(const QString& host, const QString& pattern);

}  // namespace oauthurl
}  // namespace jl
