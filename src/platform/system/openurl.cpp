/*
 * Decides which URL schemes may leave the application and hands the allowed ones to a desktop
 * program, or to a replacement handler when one is set. An address chosen by a service goes
 * through openAnswerURL, which screens web addresses first and then joins the common path of
 * openURLOrSay, openURL and handToDesktop. A true result means only that a hand-off was attempted:
 * a failure comes later through the notOpened callback, which openURLOrSay turns into an alert.
 */
#include "openurl.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include "platform/foundation/fetch.h"
#include "platform/foundation/strings.h"
#include "platform/ui/alertview.h"

namespace jl {
namespace {

std::function<bool(const QUrl&)>& handler() {
    static std::function<bool(const QUrl&)> h;
    return h;
}

// xdg-open's and xdg-email's status for "no method available".
constexpr int kNoHandlerStatus = 3;

// Runs the callback from the main loop, so that a caller of openURL never hears of a failure
// before the call has returned. An empty fn is dropped here, and the callers need no check of
// their own.
void later(std::function<void(HandOffFailure)> fn, HandOffFailure why) {
    if (fn) QTimer::singleShot(0, qApp, [fn = std::move(fn), why] { fn(why); });
}

}  // namespace

bool canOpenURL(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("tel") || scheme == QLatin1String("mailto") ||
           scheme == QLatin1String("sms") || scheme == QLatin1String("maps");
}

bool handToDesktop(const QString& program, const QStringList& arguments,
                   std::function<void(HandOffFailure)> notOpened) {
    // A child of the application, so that its answer can be heard; the browser or
    // mailer it starts is its child, which ending it (at the application's exit)
    // leaves running.
    auto* process = new QProcess(qApp);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Both connections hold a copy of tell, and the copies share this flag, so notOpened is queued
    // at most once for a process.
    auto told = std::make_shared<bool>(false);
    auto tell = [told, notOpened](HandOffFailure why) {
        if (*told) return;
        *told = true;
        later(notOpened, why);
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, tell](QProcess::ProcessError e) {
                         // A crash is followed by finished, which reports it and deletes the
                         // process. A program that fails to start emits no finished, so this is
                         // the one place to do both for it.
                         if (e != QProcess::FailedToStart) return;
                         tell(HandOffFailure::NoProgram);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, tell](int status, QProcess::ExitStatus how) {
                         // Status 0 reports nothing, 3 gives NoProgram, and 4 or a crash gives
                         // ProgramFailed. The exit status means something only after a normal
                         // exit, hence the test of how.
                         if (how == QProcess::NormalExit && status == kNoHandlerStatus)
                             tell(HandOffFailure::NoProgram);
                         else if (how != QProcess::NormalExit || status != 0)
                             tell(HandOffFailure::ProgramFailed);
                         process->deleteLater();
                     });
    process->start(QIODevice::NotOpen);
    return true;
}

bool openURL(const QUrl& url, std::function<void(HandOffFailure)> notOpened) {
    if (!canOpenURL(url)) return false;
    if (handler()) {
        // A refusal by the handler still answers true and arrives through notOpened, just as a
        // failed hand-off to the desktop does.
        if (!handler()(url)) later(std::move(notOpened), HandOffFailure::NoProgram);
        return true;
    }
    return handToDesktop(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)},
                         std::move(notOpened));
}

QString notOpenedMessage(const QUrl& url, HandOffFailure why) {
    // A tel address is shown as its bare number: tel:+123 appears as +123.
    if (why == HandOffFailure::ProgramFailed)
        return trf(QStringLiteral("HandOffFailed"), url.scheme().toLower() == QLatin1String("tel")
                                                        ? url.path(QUrl::FullyDecoded)
                                                        : url.toString());
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("tel"))
        return trf(QStringLiteral("NoDialler"), url.path(QUrl::FullyDecoded));
    if (scheme == QLatin1String("mailto")) return tr_(QStringLiteral("NoMailProgram"));
    if (scheme == QLatin1String("sms")) return tr_(QStringLiteral("NoMessageProgram"));
    // What is left of the schemes canOpenURL lets through is http, https and maps.
    return trf(QStringLiteral("NoBrowser"), url.toString());
}

bool openURLOrSay(const QUrl& url) {
    return openURL(
        url, [url](HandOffFailure why) { ui::AlertView::alertMe(notOpenedMessage(url, why)); });
}

void checkAnswerURL(const QUrl& url, std::function<void(bool mayOpen)> done) {
    screenChosenAddress(url, QUrl(),
                        [done = std::move(done)](const QString& why) { done(why.isEmpty()); });
}

void openAnswerURL(const QUrl& url) {
    if (!canOpenURL(url)) return;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        openURLOrSay(url);
        return;
    }
    checkAnswerURL(url, [url](bool mayOpen) {
        // A refused address is dropped without an alert.
        if (mayOpen) openURLOrSay(url);
    });
}

void setOpenURLHandler(std::function<bool(const QUrl&)> h) { handler() = std::move(h); }

}  // namespace jl
