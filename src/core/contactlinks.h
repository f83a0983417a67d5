#pragma once
#include <QString>
#include <QUrl>
#include <optional>

// The addresses that a value from an answer opens outside the application: a
// telephone number and a web site. Values come from the services and the user's
// bookings, so only a number a dialler reads as written reaches it, and only web
// schemes the browser.
namespace jl::links {

// The telephone address (RFC 3966 "tel:") of a number as people write it, for
// every screen that dials one. Blanks go; the visual separators ( ) - . and the
// keys * # stay;
// letters after the first digit become their keypad digits (ITU E.161:
// "1-800-FLY-DELTA" dials 1-800-359-33582); an extension written "ext", "ext."
// or "x" after the number, followed by its digits, becomes ";ext=". A label
// after the number is not dialled: a bracketed part without digits at its end
// ("555 1234 (main)"), or words of letters alone after a whole number (seven
// digits or more: "555 1234 main"). A "+" may only lead. None when anything
// else is left (a word between numbers, a second number, a dangling
// extension mark, a character no dialler takes), when no digit is, or when the
// number has more digits than any telephone number (15).
std::optional<QUrl> telephoneURL(const QString& number);

// The web address of a value: the value itself when it names http or https,
// "http://" in front of a value without a scheme; none for any other scheme
// (file:, javascript: ...) or an empty value.
std::optional<QUrl> webURL(const QString& value);

}  // namespace jl::links
