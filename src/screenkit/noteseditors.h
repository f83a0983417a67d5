#pragma once
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/ui/tableview.h"
#include "platform/ui/textview.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/viewcontroller.h"

namespace jl {

// The editors of one free text (a flight's notes, a trip flight's notes field):
// one multi-line text view in a one-row table. Save hands a copy of the edited
// text (possibly empty) to the opener through its target and action and closes
// the editor; the editors store nothing themselves.
//
// NotesEditViewController is pushed on a navigation stack (phone detail screen,
// trip editors); NotesViewControllerIPad is the root of a navigation controller
// in a popover (tablet detail screen).
class NotesEditorBase : public ui::ViewController,
                        public ui::TableViewDataSource,
                        public ui::TableViewDelegate,
                        public ui::TextViewDelegate {
    Q_OBJECT
public:
    using Action = std::function<void(const QString& text)>;

    void setNavTitle(const QString& t) { navTitle_ = t; }
    QString navTitle() const { return navTitle_; }
    void setNotesText(const QString& t) { notesText_ = t; }
    QString notesText() const { return notesText_; }
    // The opener (not retained: when it goes away, Save hands nothing back) and
    // what Save calls on it.
    void setTarget(QObject* target) { target_ = target; }
    QObject* target() const { return target_; }
    void setAction(Action action) { action_ = std::move(action); }

    ui::TextView* notes() const { return notes_; }
    ui::TableView* myTableView() const { return myTableView_; }

    // The Save (and Done) buttons.
    void saveNotesAction();

    int numberOfRowsInSection(ui::TableView*, int) override { return 1; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override { return 150; }

protected:
    explicit NotesEditorBase(QObject* parent) : ui::ViewController(parent) {}
    // The title shown over the editor.
    QString shownTitle() const;
    void addSaveButton();
    void makeTable(const QRect& frame);
    virtual bool clearTextBackground() const { return false; }
    virtual void close() = 0;

private:
    QString navTitle_, notesText_;
    QPointer<QObject> target_;
    Action action_;
    QPointer<ui::TextView> notes_;
    QPointer<ui::TableView> myTableView_;
};

class NotesEditViewController : public NotesEditorBase {
    Q_OBJECT
public:
    explicit NotesEditViewController(QObject* parent = nullptr) : NotesEditorBase(parent) {}

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // Pops the editor, handing nothing back.
    void backAction();
    // The tablet's own bar (Back, the title, Done).
    ui::Toolbar* toolBar();

protected:
    void close() override;

private:
    QPointer<ui::Toolbar> toolBar_;
};

class NotesViewControllerIPad : public NotesEditorBase {
    Q_OBJECT
public:
    explicit NotesViewControllerIPad(QObject* parent = nullptr) : NotesEditorBase(parent) {}

    void viewDidLoad() override;
    void setContentSizeForViewInPopover(const QSize& s) { setPreferredSize(s); }

protected:
    bool clearTextBackground() const override { return true; }
    void close() override;
};

}  // namespace jl
