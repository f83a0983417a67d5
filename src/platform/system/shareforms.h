#pragma once
#include <QPointer>
#include <functional>

#include "platform/ui/textfield.h"
#include "platform/ui/textview.h"
#include "platform/ui/view.h"
#include "platform/ui/viewcontroller.h"

namespace jl::share {

// The kit's sign-in form: name and password of a service's account. "Sign In"
// hands both to `submit`, which answers through `finished` (an error keeps the
// form open and shows it); "Cancel" closes the form.
class SignInForm : public ui::ViewController {
    Q_OBJECT
public:
    using Submit = std::function<void(const QString& name, const QString& password,
                                      std::function<void(bool ok, const QString& error)> finished)>;
    SignInForm(QString service, Submit submit, std::function<void()> signedIn = {});

    void viewDidLoad() override;
    void signIn();  // what "Sign In" does
    ui::TextField* nameField() const { return name_; }
    ui::TextField* passwordField() const { return password_; }
    QString errorText() const;

private:
    QString service_;
    Submit submit_;
    std::function<void()> signedIn_;
    QPointer<ui::TextField> name_, password_;
    QPointer<ui::Label> error_;
    bool busy_ = false;
};

// The kit's compose form: the text to post, editable, and "Send".
class ComposeForm : public ui::ViewController {
    Q_OBJECT
public:
    using Send = std::function<void(const QString& text,
                                    std::function<void(bool ok, const QString& error)> finished)>;
    ComposeForm(QString service, QString text, Send send);

    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void send();  // what "Send" does
    ui::TextView* textView() const { return text_; }
    QString errorText() const;

private:
    QString service_, initial_;
    Send send_;
    QPointer<ui::TextView> text_;
    QPointer<ui::Label> error_;
    bool busy_ = false;
};

// Presents a form in a navigation controller on the kit's presenter; false when
// there is no screen to present on.
bool presentForm(ui::ViewController* form);

}  // namespace jl::share
