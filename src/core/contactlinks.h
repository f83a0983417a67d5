#pragma once
#include <QString>
#include <QUrl>
#include <optional>

// The addresses that a value from an answer opens outside the application: a
// telephone number and a web site. Values come from the services and the user's
// bookings, so only dial characters reach the dialler and only web schemes the
// browser.
namespace jl::links {

// The telephone address of a number as it is written: the dial characters
// (digits, + * # , ;) and the visual separators ( ) - . are kept, spaces and
// everything else dropped. None when no digit is left.
std::optional<QUrl> telephoneURL(const QString& number);

// The dialler's address of a booking's number: the dial characters digits,
// + * # and , alone; "tel://" with digits only, the "tel:" form when more than
// digits are left (such a number is no host name). None when no digit is left.
std::optional<QUrl> dialDigitsURL(const QString& number);

// The web address of a value: the value itself when it names http or https,
// "http://" in front of a value without a scheme; none for any other scheme
// (file:, javascript: ...) or an empty value.
std::optional<QUrl> webURL(const QString& value);

}  // namespace jl::links
