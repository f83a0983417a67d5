#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/system/openurl.h"

namespace jl::share {

// A message for the desktop's mail program.
struct MailMessage {
    QStringList to;
    QString subject;
    QString body;
    bool html = true;
};

// The message as an RFC 5322 text with one MIME part (text/html or text/plain,
// UTF-8, base64), the subject as an RFC 2047 encoded word when it is not plain
// ASCII, and no header line that a value could break.
QByteArray mimeText(const MailMessage& message, const QDateTime& date);

// Writes the message into the outbox folder of the documents folder ("outbox",
// owner-only; one "<time>-<id>.eml" per message, written whole or not at all).
// Answers the file's path, or an empty text.
QString writeToOutbox(const MailMessage& message);
QString outboxFolder();

// Hands the message to the desktop's mail program (xdg-email with the subject,
// the body and the recipients as separate arguments, no shell). A mail program
// takes the body as text: an HTML body goes as its plain text (the outbox copy
// keeps the HTML). `notOpened` runs on the main thread when the desktop has
// none, or the one it started failed. Tests replace the program with a recorder; one that answers
// false is a desktop without a mail program.
using MailLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;
bool openInMailProgram(const MailMessage& message,
                       std::function<void(HandOffFailure)> notOpened = {});
// The alert's text when the mail program did not open a message.
QString mailNotOpenedMessage(HandOffFailure why);
void setMailLauncher(MailLauncher launcher);  // empty: the real program

// The text of an HTML body as a mail program shows it: line breaks for the breaks
// and blocks, links as their text followed by their address when the two differ.
QString plainTextOf(const QString& html);

}  // namespace jl::share
