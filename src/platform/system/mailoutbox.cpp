/*
 * Turns a message into either a mail file in the outbox folder or a call of the desktop's mail
 * program. Both ways share the same filters: recipients that are not one plain address are
 * silently left out, and the subject is flattened to one line. The file keeps the body as given,
 * in base64, while the mail program receives HTML reduced to plain text. A replaceable launcher,
 * empty by default, takes the place of the real hand-off when set.
 */
#include "platform/system/mailoutbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QUuid>

#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/strings.h"
#include "platform/system/openurl.h"

namespace jl::share {

namespace {

MailLauncher& launcher() {
    static MailLauncher l;
    return l;
}

bool isPlainAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    return true;
}

// A header value on one line: control characters (CR and LF above all) become spaces.
QString oneLine(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
    return out;
}

// Line breaks are flattened first, so even an ASCII subject cannot start a new header. "Grüße"
// becomes "=?UTF-8?B?R3LDvMOfZQ==?=".
QByteArray encodedWord(const QString& s) {
    const QString line = oneLine(s);
    if (isPlainAscii(line)) return line.toLatin1();
    return "=?UTF-8?B?" + line.toUtf8().toBase64() + "?=";
}

// An address goes in only when it is one plain address.
bool isPlainAddress(const QString& a) {
    // A leading dash would be read as an option on the mail program's command line.
    if (a.isEmpty() || a.startsWith(QLatin1Char('-')) || !isPlainAscii(a) ||
        a.count(QLatin1Char('@')) != 1)
        return false;
    // These characters would make a list, a display name or a quoted part out of one entry.
    for (QChar c : a)
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('<') ||
            c == QLatin1Char('>') || c == QLatin1Char('"') || c == QLatin1Char(';'))
            return false;
    return true;
}

}  // namespace

QByteArray mimeText(const MailMessage& m, const QDateTime& date) {
    QByteArray out;
    // The C locale keeps day and month names English, as the header needs, whatever the user's
    // language.
    const QLocale c = QLocale::c();
    out += "Date: " + c.toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1();
    const int offset = date.offsetFromUtc();
    // An offset of -12600 seconds gives "-", then 12600 / 3600 = "03" and 1800 / 60 = "30", so
    // "-0330".
    out += QByteArray(offset < 0 ? "-" : "+") +
           QByteArray::number(qAbs(offset) / 3600).rightJustified(2, '0') +
           QByteArray::number(qAbs(offset) % 3600 / 60).rightJustified(2, '0') + "\r\n";
    out += "From: Jetlore <jetlore@localhost>\r\n";
    QStringList to;
    for (const QString& a : m.to)
        if (isPlainAddress(a)) to << a;
    if (!to.isEmpty()) out += "To: " + to.join(QStringLiteral(", ")).toLatin1() + "\r\n";
    out += "Subject: " + encodedWord(m.subject) + "\r\n";
    out += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() +
           "@jetlore>\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += QByteArray("Content-Type: ") + (m.html ? "text/html" : "text/plain") +
           "; charset=UTF-8\r\n";
    // The second line break makes the empty line that ends the headers.
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray body = m.body.toUtf8().toBase64();
    // Base64 is cut into lines of 76: 100 characters give one of 76 and one of 24, an empty body
    // none.
    for (qsizetype i = 0; i < body.size(); i += 76) out += body.mid(i, 76) + "\r\n";
    return out;
}

QString outboxFolder() { return Paths::inDocuments(QStringLiteral("outbox")); }

QString writeToOutbox(const MailMessage& message) {
    const QString folder = outboxFolder();
    const QFileInfo info(folder);
    // A link is refused, even a dangling one, since messages would land wherever it points.
    if (info.isSymLink()) return {};
    if (!info.exists() && !QDir().mkpath(folder)) return {};
    // Asked afresh, because `info` may hold the state from before the folder was made.
    if (!QFileInfo(folder).isDir()) return {};
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDateTime now = Clock::now();
    // UTC time makes names sort by age; the eight hex digits tell apart messages of the same
    // second.
    const QString name = now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss")) +
                         QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(8) +
                         QStringLiteral(".eml");
    const QString path = QDir(folder).filePath(name);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    // Narrowed before the first byte is written, so the text is never readable by others.
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        f.cancelWriting();
        return {};
    }
    const QByteArray text = mimeText(message, now);
    // Returning without a commit discards the temporary file, leaving nothing under the final
    // name.
    if (f.write(text) != text.size() || !f.commit()) return {};
    return path;
}

QString plainTextOf(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    QString out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // The break goes between blocks, so the text neither starts nor ends with an added one.
        if (block != doc.begin()) out += QLatin1Char('\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            out += f.text();
            const QString href = f.charFormat().anchorHref();
            // A link "Docs" to "x" becomes "Docs <x>"; one whose text is its own target appears
            // once.
            if (f.charFormat().isAnchor() && !href.isEmpty() && href != f.text())
                out += QStringLiteral(" <") + href + QLatin1Char('>');
        }
    }
    // Breaks within a block, and the spaces that may not break, as text has them.
    out.replace(QChar::LineSeparator, QLatin1Char('\n'));
    out.replace(QChar::Nbsp, QLatin1Char(' '));
    return out;
}

QString mailNotOpenedMessage(HandOffFailure why) {
    return tr_(why == HandOffFailure::NoProgram ? QStringLiteral("NoMailProgram")
                                                : QStringLiteral("MailProgramFailed"));
}

bool openInMailProgram(const MailMessage& message, std::function<void(HandOffFailure)> notOpened) {
    QStringList args;
    args << QStringLiteral("--utf8") << QStringLiteral("--subject") << oneLine(message.subject)
         << QStringLiteral("--body") << (message.html ? plainTextOf(message.body) : message.body);
    // Recipients follow the options as bare arguments; with none left, the program still opens.
    for (const QString& a : message.to)
        if (isPlainAddress(a)) args << a;
    const QString program = QStringLiteral("xdg-email");
    if (launcher()) {
        if (launcher()(program, args)) return true;
        // Deferred to the event loop, so the caller has its false before the handler runs, and may
        // have been destroyed by then.
        if (notOpened)
            QTimer::singleShot(0, qApp, [notOpened = std::move(notOpened)] {
                notOpened(HandOffFailure::NoProgram);
            });
        return false;
    }
    return handToDesktop(program, args, std::move(notOpened));
}

void setMailLauncher(MailLauncher l) { launcher() = std::move(l); }

}  // namespace jl::share
