#pragma once
#include <QStringList>
#include <QUrl>
#include <functional>

namespace jl {

// Why the desktop did not open an address: it has no program for it (no
// xdg-open, or it finds no handler: status 3), or the program it started failed
// (any other status but 0, as xdg-open's 4 when the browser it ran failed).
enum class HandOffFailure { NoProgram, ProgramFailed };

// Opens a URL outside the application (the desktop's browser, mailer, dialler)
// through xdg-open. Only http, https, tel, mailto, sms and the maps link pass;
// anything else is refused and false returned. When the desktop does not open
// the address, `notOpened` runs later, on the main thread, with the reason.
bool openURL(const QUrl& url, std::function<void(HandOffFailure)> notOpened = {});
bool canOpenURL(const QUrl& url);

// The same for an address the user asked to open: when it is not opened, an
// alert says so (naming the address, so that it can be used by hand).
bool openURLOrSay(const QUrl& url);
// That alert's text for an address.
QString notOpenedMessage(const QUrl& url, HandOffFailure why);
// Whether a web address a service's answer chose may be opened (an airline's
// or a booking's site): not when it leads inside this machine or its network
// (screenChosenAddress, fetch.h). `done` hears on the main loop.
void checkAnswerURL(const QUrl& url, std::function<void(bool mayOpen)> done);
// Opens an address a service's answer chose: a web address once checkAnswerURL
// allows it (a moment later, or never), any other at once; both as with openURLOrSay.
void openAnswerURL(const QUrl& url);

// Runs a hand-off program of the desktop (xdg-open, xdg-email) with its
// arguments, without a shell; `notOpened` runs on the main thread when it cannot
// start or answers that nothing handles the request (exit status 3), or that the
// program it started failed (another status, or a crash). Whatever the program
// starts outlives the application.
bool handToDesktop(const QString& program, const QStringList& arguments,
                   std::function<void(HandOffFailure)> notOpened);

// Replaces the desktop hand-off (tests record what would have been opened); a
// handler that answers false is a desktop without a program for the address.
// An empty function restores the desktop's.
void setOpenURLHandler(std::function<bool(const QUrl&)> handler);

}  // namespace jl
